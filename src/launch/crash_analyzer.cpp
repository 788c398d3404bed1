/*
 * Works out why the game stopped. It finds the newest latest.log and the newest crash file under
 * the game folder and its instances, reads them as UTF-8, and matches the lowercased combined text
 * against an ordered signature table. The first matching category, or an out-of-memory exit code,
 * picks a fixed verdict. With no match, a nonzero exit code or any key error line gives "unknown",
 * otherwise "healthy". The culprit is then refined from the text, up to five key lines and a tail
 * of up to 220 lines are added, all redacted, and to_json shapes the result.
 */
#include "launch/crash_analyzer.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "common/files.h"
#include "common/json.h"
#include "common/redact.h"
#include "common/text.h"

namespace crash_analyzer {
namespace {

// Returned by inspect_latest_crash only when the log and the crash file are both missing or empty.
constexpr std::string_view kNoLogError = "Oyun günlüğü (latest.log veya crash-report) bulunamadı.";
constexpr std::size_t kTailLines = 220;
// Caps on the key lines: at most five are kept, each cut to 180 characters.
constexpr std::size_t kMaxKeyLines = 5;
constexpr std::size_t kKeyLineChars = 180;
// Checked before any text, so this exit code alone classifies the crash as "ram" even if the log
// never mentions memory.
constexpr std::int32_t kOutOfMemoryExitCode = -805306369;  // 0xCFFFFFFF

constexpr std::string_view kOpenLogs = "open-logs";
constexpr std::string_view kOpenLogsLabel = "Log Klasörünü Aç";

// Fixed text for one category; the views point at literals, so a table row lives as long as the
// program.
struct Verdict {
  std::string_view category;
  std::string_view title;
  std::string_view severity;
  std::string_view culprit;  // the fixed culprit, or the default of a culprit taken from the log
  std::string_view summary;
  std::vector<std::string_view> solutions;
  std::string_view quick_fix_action;  // empty: no quick fix
  std::string_view quick_fix_label;
};

struct Signature {
  std::string_view category;
  std::vector<std::string_view> needles;
};

// Rows are tried in order and the first hit wins, so a log with both "outofmemoryerror" and
// "nosuchmethoderror" counts as "ram". Needles must stay lowercase because they are matched
// against lowered text.
const std::vector<Signature>& signatures() {
  static const std::vector<Signature> table = {
      {"ram", {"outofmemoryerror", "java heap space", "gc overhead limit exceeded", "failed to allocate memory"}},
      {"mixin",
       {"invalidinjectionexception", "mixinapplyerror", "mixintransformererror", "criticalinjectionexception",
        "mixin apply for mod"}},
      {"mods", {"incompatible mods found", "modresolutionexception", "could not find required mod"}},
      {"graphics",
       {"nvoglv64.dll", "atio6axx.dll", "igxelpicd", "exception_access_violation", "glfw error",
        "pixel format not accelerated", "opengl error"}},
      {"java",
       {"unsupportedclassversionerror", "class file version",
        "compiled by a more recent version of the java runtime"}},
      {"api", {"nosuchmethoderror", "nosuchfielderror", "classnotfoundexception", "noclassdeffounderror"}},
  };
  return table;
}

// Holds a row for each of the six signature categories plus "unknown" and "healthy", which covers
// every category diagnose_text can produce. An empty quick-fix action, as in "java", becomes null
// in the output.
const std::vector<Verdict>& verdicts() {
  static const std::vector<Verdict> table = {
      {"ram", "Yetersiz Bellek (RAM) Hatası", "critical", "JVM Bellek Sınırı (Heap / Metaspace)",
       "Minecraft ayrılan RAM sınırına ulaştı ve yeni chunk veya dokuları yükleyemeden kapandı.",
       {"Launcher Ayarlar -> RAM bölümünden ayrılan belleği +2 GB artır (en az 4-6 GB önerilir).",
        "Yüksek çözünürlüklü kaynak/shader paketi kullanıyorsan bellek kullanımını azalt."},
       "increase-ram", "RAM Ayarını +2 GB Artır"},
      {"mixin", "Mod / Mixin Çakışması", "critical", "Mixin Hedef Çakışması",
       "İki mod aynı Minecraft sınıfını/metodunu değiştirmeye çalıştığı için kod enjeksiyonu başarısız oldu.",
       {"Özel eklediğin modları sürümün Mod Yönetimi ekranından tek tek devre dışı bırakıp çakışanı bul.",
        "Sodium / Iris / Fabric API sürümlerinin kullandığın Minecraft sürümüyle birebir uyumlu olduğunu doğrula."},
       kOpenLogs, kOpenLogsLabel},
      {"mods", "Uyumsuz veya Eksik Mod Sürümü", "critical", "Fabric Mod Bağımlılığı",
       "Fabric Loader bir modun istediği bağımlılığı veya uyumlu sürümü bulamadı.",
       {"Hata veren modun istediği Fabric API / kütüphane modunu indir veya uyumsuz modu kaldır.",
        "Eklenen modların kullandığın Minecraft ana sürümü için derlendiğinden emin ol."},
       kOpenLogs, kOpenLogsLabel},
      {"graphics", "Ekran Kartı / Grafik Sürücü Çökmesi", "critical", "LWJGL / Ekran Kartı Grafik Bağlamı",
       "Oyun grafik sürücüsü veya OpenGL/Vulkan pencere bağlamı seviyesinde çöktü.",
       {"NVIDIA/AMD ekran kartı sürücünü en güncel sürüme yükselt.",
        "Sorun devam ederse harici shader paketlerini veya tam ekran ölçeklemeyi geçici olarak kapat."},
       kOpenLogs, kOpenLogsLabel},
      {"java", "Java Sürümü Uyumsuz", "critical", "JVM Çalışma Ortamı (Java Sürümü)",
       "Seçili Java sürümü bu Minecraft sürümü veya modlar için çok eski.",
       {"Ayarlar -> Java bölümünden otomatik algılamayı kullan veya Zarno Launcher'ın önerilen Java 21/25 "
        "indirmesini kullan."},
       "", ""},
      {"api", "Sınıf / Metot Uyumsuzluğu", "critical", "Uyumsuz Mod / API Çağrısı",
       "Bir mod veya kütüphane farklı bir Minecraft/Fabric sürümüne ait metot çağırdı.",
       {"Sürüme uygun olmayan mod paketini veya tekil modu güncelle."}, kOpenLogs, kOpenLogsLabel},
      {"unknown", "Beklenmeyen Çökme", "warning", "",
       "Oyun beklenmedik bir hata ile sonlandı. Öne çıkan hata satırları aşağıda özetlendi.",
       {"En alttaki hata satırlarını incele veya RAM/mod değişikliklerini geri alıp tekrar dene."}, kOpenLogs,
       kOpenLogsLabel},
      {"healthy", "Kritik Çökme İzi Tespit Edilmedi", "healthy", "Son oturum normal kapanmış görünüyor",
       "En güncel oyun günlüğünde ölümcül Mixin, bellek veya sürücü hatasına rastlanmadı.",
       {"Sorun yaşadıysan aşağıdaki log önizlemesini veya 'Log Klasörünü Aç' butonunu kontrol edebilirsin."},
       kOpenLogs, kOpenLogsLabel},
  };
  return table;
}

const Verdict& verdict_for(std::string_view category) {
  const auto& table = verdicts();
  // The find_if result is dereferenced without an end check, so this must only be called with a
  // category that has a row.
  return *std::find_if(table.begin(), table.end(), [&](const Verdict& v) { return v.category == category; });
}

// Lines end at "\n" (a "\r" before it is dropped); a final line break adds no empty line.
template <class F>
void for_each_line(std::string_view s, F&& visit) {
  // Example: "a\r\n\nb" visits "a", "" and "b". An empty input visits nothing, and the visit
  // result for a last line with no line break is ignored.
  std::size_t start = 0;
  while (start < s.size()) {
    const std::size_t pos = s.find('\n', start);
    if (pos == std::string_view::npos) {
      visit(s.substr(start));
      return;
    }
    std::string_view line = s.substr(start, pos - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!visit(line)) return;
    start = pos + 1;
  }
}

// The same lines from the last one; stops when visit returns false.
template <class F>
void for_each_line_backwards(std::string_view s, F&& visit) {
  if (s.empty()) return;
  // Skips one trailing "\n" so that it adds no empty line, as in for_each_line.
  std::size_t end = s.ends_with('\n') ? s.size() - 1 : s.size();
  while (true) {
    // When end is 0, end - 1 would wrap around, so the search is skipped and the line starts at 0.
    // For "\n" this visits one empty line, just as the forward walk does.
    const std::size_t pos = end == 0 ? std::string_view::npos : s.rfind('\n', end - 1);
    const std::size_t begin = pos == std::string_view::npos ? 0 : pos + 1;
    std::string_view line = s.substr(begin, end - begin);
    // A "\r" is dropped only when a "\n" followed it. For "a\r\nb\r\n" this visits "b", then "a";
    // a final "\r" with no newline after it stays, as it does going forward.
    if (end < s.size() && line.ends_with('\r')) line.remove_suffix(1);
    if (!visit(line) || pos == std::string_view::npos) return;
    end = pos;
  }
}

bool contains(std::string_view s, std::string_view needle) { return s.find(needle) != std::string_view::npos; }

// Text after the first occurrence of marker, up to its next occurrence.
std::string_view between_occurrences(std::string_view s, std::string_view marker) {
  // Example: in "x -> y -> z" with marker " -> " this gives "y". With a single occurrence it gives
  // the rest of the text, and with none it gives empty.
  const std::size_t first = s.find(marker);
  if (first == std::string_view::npos) return {};
  std::string_view rest = s.substr(first + marker.size());
  return rest.substr(0, rest.find(marker));
}

std::string_view first_word(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const std::size_t begin = s.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  s.remove_prefix(begin);
  return s.substr(0, s.find_first_of(kBlanks));
}

// Markers are matched case-sensitively on the raw line, unlike the lowercased signature search. A
// harmless phrase vetoes a line even when it is marked.
bool is_key_line(std::string_view line) {
  static constexpr std::array<std::string_view, 6> kMarkers = {
      "/ERROR]", "FATAL]", "InvalidInjectionException", "OutOfMemoryError", "Incompatible mods found",
      "EXCEPTION_ACCESS_VIOLATION"};
  static constexpr std::array<std::string_view, 4> kHarmless = {
      "Failed to fetch user properties", "Failed to fetch Realms feature flags", "Couldn't connect to realms",
      "Failed to retrieve profile key pair"};
  const bool marked = line.starts_with("Caused by:") ||
                      std::any_of(kMarkers.begin(), kMarkers.end(), [&](auto m) { return contains(line, m); });
  return marked && std::none_of(kHarmless.begin(), kHarmless.end(), [&](auto m) { return contains(line, m); });
}

std::vector<std::string> collect_key_lines(std::string_view combined) {
  std::vector<std::string> lines;
  // Walking from the end favours the latest errors. Since the crash report is appended after the
  // log, its lines are reached first.
  for_each_line_backwards(combined, [&](std::string_view raw) {
    const std::string_view line = text::trim(raw);
    if (line.empty() || !is_key_line(line)) return true;
    // Duplicates are compared after redaction and cutting, so two lines that differ only past 180
    // characters collapse into one.
    std::string shown = text::cut_chars(redact::secrets(line), kKeyLineChars);
    if (std::find(lines.begin(), lines.end(), shown) == lines.end()) lines.push_back(std::move(shown));
    return lines.size() < kMaxKeyLines;
  });
  // The lines were gathered newest first, so this puts them back in file order.
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// Keeps the last 220 lines and rejoins them with "\n" and no trailing break, with "\r" already
// removed. Redaction runs once over the joined tail.
std::string tail_of(std::string_view s) {
  std::vector<std::string_view> lines;
  for_each_line_backwards(s, [&](std::string_view line) {
    lines.push_back(line);
    return lines.size() < kTailLines;
  });
  std::string tail;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it != lines.rbegin()) tail += '\n';
    tail += *it;
  }
  return redact::secrets(tail);
}

std::string_view signature_category(std::string_view lowered, std::optional<std::int32_t> exit_code) {
  // A missing exit code never equals the constant, so a text-only diagnosis skips this check.
  if (exit_code == kOutOfMemoryExitCode) return "ram";
  for (const Signature& row : signatures()) {
    if (std::any_of(row.needles.begin(), row.needles.end(), [&](auto n) { return contains(lowered, n); })) {
      return row.category;
    }
  }
  // An empty result tells diagnose_text to choose between "unknown" and "healthy".
  return {};
}

// The first line that names a mod apply or a "merged by" source decides. Example: "Mixin apply for
// mod foo failed a.json:B -> net.X: boom" gives "foo -> net.X", because the target is cut at its
// first ':' and trimmed.
std::string mixin_culprit(std::string_view combined) {
  std::string culprit;
  for_each_line(combined, [&](std::string_view line) {
    constexpr std::string_view kApply = "Mixin apply for mod ";
    constexpr std::string_view kArrow = " -> ";
    constexpr std::string_view kMergedBy = "merged by ";
    if (contains(line, kApply)) {
      std::string_view mod = first_word(between_occurrences(line, kApply));
      // A fixed placeholder stands in when nothing follows the marker.
      if (mod.empty()) mod = "bilinmiyor";
      if (contains(line, kArrow)) {
        std::string_view target = between_occurrences(line, kArrow);
        target = text::trim(target.substr(0, target.find(':')));
        culprit = std::string(mod) + std::string(kArrow) + std::string(target);
      } else {
        culprit = "Mod: " + std::string(mod);
      }
      return false;
    }
    // Example: "... merged by com.example.Mix ..." gives "Çakışan Mixin (com.example.Mix)".
    const std::string_view merger = first_word(between_occurrences(line, kMergedBy));
    if (contains(line, kMergedBy) && !merger.empty()) {
      culprit = "Çakışan Mixin (" + std::string(merger) + ")";
      return false;
    }
    return true;
  });
  // With no matching line, the verdict's fixed culprit is shown.
  return culprit.empty() ? std::string(verdict_for("mixin").culprit) : culprit;
}

std::string graphics_culprit(std::string_view lowered) {
  // Checked in this order, so when several driver names appear, the first listed one wins.
  if (contains(lowered, "nvoglv64")) return "NVIDIA OpenGL Sürücüsü (nvoglv64.dll)";
  if (contains(lowered, "atio6axx")) return "AMD Radeon OpenGL Sürücüsü (atio6axx.dll)";
  if (contains(lowered, "igxelpicd")) return "Intel Grafik Sürücüsü";
  return std::string(verdict_for("graphics").culprit);
}

// Text taken from the log is redacted here, while graphics culprits are fixed strings. For
// "unknown" the oldest of the kept key lines is used, and those are already redacted.
std::string culprit_for(std::string_view category, std::string_view combined, std::string_view lowered,
                        const std::vector<std::string>& key_lines, std::optional<std::int32_t> exit_code) {
  if (category == "mixin") return redact::secrets(mixin_culprit(combined));
  if (category == "mods") return redact::secrets(extract_fabric_mod_conflict(combined));
  if (category == "api") return redact::secrets(extract_missing_symbol(combined));
  if (category == "graphics") return graphics_culprit(lowered);
  if (category == "unknown") {
    // From diagnose_text, "unknown" with no key lines happens only when a nonzero exit code was
    // given.
    return key_lines.empty() ? "Çıkış kodu: " + std::to_string(exit_code.value_or(0)) : key_lines.front();
  }
  return std::string(verdict_for(category).culprit);
}

std::optional<std::string> optional_text(std::string_view s) {
  // An empty verdict field becomes nullopt, which to_json writes as null.
  if (s.empty()) return std::nullopt;
  return std::string(s);
}

Json nullable(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

std::string path_text(const fs::path& path) { return text::to_valid_utf8(path.string()); }

// Logs can carry stray bytes of a legacy code page; they must not hide the crash.
std::optional<std::string> read_text(const fs::path& path) {
  // A file that cannot be read gives nullopt, and the caller then treats it as empty text.
  Result<std::string> bytes = files::read_all(path);
  if (!bytes) return std::nullopt;
  return text::to_valid_utf8(*bytes);
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Sub-folders of the game folder's "instances", in directory order; unreadable entries skipped.
std::vector<fs::path> instance_folders(const fs::path& game_dir) {
  std::vector<fs::path> folders;
  std::error_code ec;
  // A missing or unreadable "instances" folder sets ec and leaves the list empty; an error partway
  // through keeps the entries found so far.
  for (fs::directory_iterator it(game_dir / "instances", ec), end; !ec && it != end; it.increment(ec)) {
    folders.push_back(it->path());
  }
  return folders;
}

void collect_crash_files(const fs::path& folder, std::vector<fs::path>& out) {
  // Collects crash-reports/crash-*.txt and hs_err_pid*.log from the folder itself, matched without
  // regard to case.
  collect_matching_files(folder / "crash-reports", "crash-", ".txt", out);
  collect_matching_files(folder, "hs_err_pid", ".log", out);
}

}  // namespace

// ordered_json keeps the keys in this order. Missing optionals become null, but logPath is an
// empty string when there was no log.
nlohmann::ordered_json to_json(const CrashDiagnosis& d) {
  OrderedJson out = OrderedJson::object();
  out["category"] = d.category;
  out["title"] = d.title;
  out["severity"] = d.severity;
  out["culprit"] = d.culprit;
  out["summary"] = d.summary;
  out["solutions"] = d.solutions;
  out["quickFixAction"] = nullable(d.quick_fix_action);
  out["quickFixLabel"] = nullable(d.quick_fix_label);
  out["logPath"] = d.log_path;
  out["crashReportPath"] = nullable(d.crash_report_path);
  out["keyLines"] = d.key_lines;
  out["logTail"] = d.log_tail;
  return out;
}

// Prefix and suffix must be lowercase because they are compared with the lowered name. Names that
// are not valid UTF-8 and entries whose type cannot be read are skipped.
void collect_matching_files(const fs::path& folder, std::string_view prefix, std::string_view suffix,
                            std::vector<fs::path>& out) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    const std::string name = it->path().filename().string();
    if (!text::is_valid_utf8(name)) continue;
    const std::string lowered = text::to_lower_ascii(name);
    if (lowered.starts_with(prefix) && lowered.ends_with(suffix)) out.push_back(it->path());
  }
}

std::optional<fs::path> pick_newest_path(const std::vector<fs::path>& paths) {
  std::optional<fs::path> newest;
  fs::file_time_type newest_time{};
  for (const fs::path& path : paths) {
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec) continue;
    // The comparison is strict, so on equal times the path seen first is kept. Files whose time
    // cannot be read are ignored, and an empty list gives nullopt.
    if (!newest || time > newest_time) {
      newest = path;
      newest_time = time;
    }
  }
  return newest;
}

// The game folder and each instance compete on modification time. The log and the crash file are
// chosen separately, so they may come from different folders.
LatestLogFiles find_latest_log_files(const fs::path& game_dir) {
  const std::vector<fs::path> instances = instance_folders(game_dir);
  std::vector<fs::path> logs;
  auto add_log_of = [&](const fs::path& folder) {
    if (is_file(folder / "logs" / "latest.log")) logs.push_back(folder / "logs" / "latest.log");
  };
  add_log_of(game_dir);
  for (const fs::path& folder : instances) add_log_of(folder);
  std::vector<fs::path> crashes;
  collect_crash_files(game_dir, crashes);
  for (const fs::path& folder : instances) collect_crash_files(folder, crashes);
  return {pick_newest_path(logs), pick_newest_path(crashes)};
}

Result<CrashDiagnosis> inspect_latest_crash(const fs::path& game_dir, std::optional<std::int32_t> exit_code) {
  const LatestLogFiles found = find_latest_log_files(game_dir);
  const std::string log_text = found.game_log ? read_text(*found.game_log).value_or("") : "";
  const std::optional<std::string> crash_text = found.crash_file ? read_text(*found.crash_file) : std::nullopt;
  // Fails only when both texts are empty or missing; a crash file that cannot be read counts as
  // missing.
  if (log_text.empty() && (!crash_text || crash_text->empty())) return fail(std::string(kNoLogError));
  CrashDiagnosis diagnosis = diagnose_text(log_text, crash_text, exit_code);
  diagnosis.log_path = found.game_log ? path_text(*found.game_log) : "";
  if (found.crash_file) diagnosis.crash_report_path = path_text(*found.crash_file);
  return diagnosis;
}

CrashDiagnosis diagnose_text(std::string_view log_text, std::optional<std::string_view> crash_text,
                             std::optional<std::int32_t> exit_code) {
  const bool has_crash = crash_text && !crash_text->empty();
  // The "\n" joins the two texts so that the last log line and the first crash-report line never
  // merge into one.
  const std::string combined = has_crash ? std::string(log_text) + "\n" + std::string(*crash_text)
                                         : std::string(log_text);
  const std::string lowered = text::to_lower_ascii(combined);
  std::vector<std::string> key_lines = collect_key_lines(combined);

  std::string_view category = signature_category(lowered, exit_code);
  if (category.empty()) {
    // Example: no match, exit code 1 and no key lines gives "unknown"; no match, exit code 0 or
    // none, and no key lines gives "healthy".
    category = (exit_code && *exit_code != 0) || !key_lines.empty() ? "unknown" : "healthy";
  }
  const Verdict& verdict = verdict_for(category);

  CrashDiagnosis d;
  d.category = verdict.category;
  d.title = verdict.title;
  d.severity = verdict.severity;
  d.culprit = culprit_for(category, combined, lowered, key_lines, exit_code);
  d.summary = verdict.summary;
  d.solutions.assign(verdict.solutions.begin(), verdict.solutions.end());
  d.quick_fix_action = optional_text(verdict.quick_fix_action);
  d.quick_fix_label = optional_text(verdict.quick_fix_label);
  d.key_lines = std::move(key_lines);
  // The tail comes from the log, and from the crash report only when the log is empty.
  d.log_tail = tail_of(log_text.empty() && crash_text ? *crash_text : log_text);
  return d;
}

// Markers are tried per line in array order, and the first line with any marker wins; the result
// starts at the marker and is cut to 110 characters. The match needs the exact case and the colon,
// so an "api" verdict can still end on the fixed text.
std::string extract_missing_symbol(std::string_view text) {
  static constexpr std::array<std::string_view, 4> kMarkers = {
      "NoSuchMethodError:", "NoSuchFieldError:", "ClassNotFoundException:", "NoClassDefFoundError:"};
  std::string culprit;
  for_each_line(text, [&](std::string_view line) {
    for (std::string_view marker : kMarkers) {
      const std::size_t at = line.find(marker);
      if (at != std::string_view::npos) {
        culprit = text::cut_chars(line.substr(at), 110);
        return false;
      }
    }
    return true;
  });
  return culprit.empty() ? "Uyumsuz Mod / API Çağrısı" : culprit;
}

// Joins up to three trimmed lines that mention "Mod '" or "Requires version", each cut to 90
// characters, with " | ". Example: two such lines give "A | B".
std::string extract_fabric_mod_conflict(std::string_view text) {
  std::string culprit;
  int found = 0;
  for_each_line(text, [&](std::string_view raw) {
    const std::string_view line = text::trim(raw);
    if (!contains(line, "Mod '") && !contains(line, "Requires version")) return true;
    if (found++ > 0) culprit += " | ";
    culprit += text::cut_chars(line, 90);
    return found < 3;
  });
  return culprit.empty() ? "Fabric Mod Bağımlılığı" : culprit;
}

}  // namespace crash_analyzer
