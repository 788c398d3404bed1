/*
 * Finds Java runtimes on this machine and describes each by running it with -version.
 * discover_javas gathers candidate executables into an ordered set from the managed folder,
 * data-root runtime folders, system roots, ~/.jdks, JAVA_HOME and PATH, collapses them to real
 * paths, probes each, and sorts the results. describe reads the quoted version from the first
 * output line, major_of turns it into a major, and vendor_of guesses a vendor from the path and
 * output text.
 */
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "common/text.h"
#include "game/java.h"
#include "platform/process.h"

namespace java {

namespace {

constexpr std::string_view kExecutableName = "java";
constexpr std::string_view kUnknownVersion = "Bilinmiyor";

// Every character must be a digit, so "0_392" or "" give nothing, as does a value beyond uint32.
std::optional<std::uint32_t> parse_u32(std::string_view digits) {
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// "1.8.0_392" gives "1", "8", "0", "392"; adjacent separators give empty pieces, and empty input
// gives one empty piece, so pieces[0] always exists.
std::vector<std::string_view> split_version(std::string_view quoted) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= quoted.size(); ++i) {
    if (i == quoted.size() || std::string_view("._-+").find(quoted[i]) != std::string_view::npos) {
      pieces.push_back(quoted.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

// "1.8.0_392" is Java 8; "17.0.8", "21" and "25-ea" name their major directly.
std::optional<std::uint32_t> major_of(std::string_view quoted) {
  auto pieces = split_version(quoted);
  // A first piece other than 1 is the major, including an absent one.
  auto first = parse_u32(pieces[0]);
  if (first != 1) return first;
  if (pieces.size() < 2) return std::nullopt;
  return parse_u32(pieces[1]);
}

std::string first_line(std::string_view output) {
  // Empty output gives a line without quotes, so describe finds no version or major.
  if (output.empty()) return "unknown";
  std::string_view line = output.substr(0, output.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(text::trim(line));
}

// Both texts are lowercased and tested in order, the first match winning; the managed-folder path
// comes first, so a runtime the launcher installed is labelled that way whatever its build.
std::string vendor_of(const std::string& path_text, const std::string& output_text) {
  const std::string path = text::to_lower_ascii(path_text);
  const std::string output = text::to_lower_ascii(output_text);
  auto in_path = [&](std::string_view s) { return path.find(s) != std::string::npos; };
  auto in_output = [&](std::string_view s) { return output.find(s) != std::string::npos; };
  auto anywhere = [&](std::string_view s) { return in_path(s) || in_output(s); };
  if (in_path(".morvadi\\java") || in_path(".morvadi/java")) return "Zarno Dahili";
  if (in_output("temurin") || in_path("temurin") || in_path("adoptium")) return "Eclipse Temurin";
  if (anywhere("zulu")) return "Azul Zulu";
  if (anywhere("corretto")) return "Amazon Corretto";
  if (anywhere("microsoft")) return "Microsoft OpenJDK";
  if (in_output("liberica") || in_path("bellsoft")) return "BellSoft Liberica";
  if (in_output("java(tm)") || in_path("oracle")) return "Oracle Java";
  return "OpenJDK";
}

// The version is the text between the first two quotes of the first line, e.g. openjdk version
// "21.0.2" gives "21.0.2" and major 21; without a closing quote it falls back to the major, else
// kUnknownVersion.
JavaInstallation describe(const fs::path& path, const std::string& output) {
  JavaInstallation java;
  java.path = path;
  const std::string line = first_line(output);
  auto open = line.find('"');
  auto close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
  std::string_view quoted;
  if (close != std::string::npos) {
    quoted = std::string_view(line).substr(open + 1, close - open - 1);
    java.major = major_of(quoted);
  }
  java.version = std::string(text::trim(quoted));
  if (java.version.empty()) java.version = java.major ? std::to_string(*java.major) : std::string(kUnknownVersion);
  java.vendor = vendor_of(text::to_valid_utf8(path.string()), output);
  return java;
}

// The error_code overload makes unreadable paths count as absent instead of throwing.
bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool is_dir(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Copied at once, since a later environment change can alter the storage getenv points to.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// PATH entries; empty and relative ones (the current folder) are not trusted.
void add_search_path_entries(const std::string& search_path, JavaCandidates& candidates) {
  for (const std::string& entry : text::split(search_path, ':')) {
    fs::path folder(entry);
    if (!folder.is_absolute()) continue;
    fs::path java = folder / kExecutableName;
    if (is_file(java)) candidates.insert(java);
  }
}

// One entry per runtime, under its real path: a link such as /usr/bin/java (through the alternatives)
// would lead a saved choice to another runtime when the system default changes.
std::vector<fs::path> distinct_runtimes(const JavaCandidates& candidates) {
  std::vector<fs::path> kept;
  std::set<fs::path> resolved_seen;
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    fs::path resolved = fs::canonical(candidate, ec);
    if (ec) resolved = candidate;
    if (resolved_seen.insert(resolved).second) kept.push_back(resolved);
  }
  return kept;
}

}  // namespace

JavaInstallation probe_java(const fs::path& path, std::chrono::milliseconds timeout) {
  platform::SpawnOptions options;
  options.argv = {path.string(), "-version"};
  // These make the runtime print a "Picked up ..." line before its version.
  options.env_unset = {"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS"};
  auto run = platform::run_captured(options, timeout);
  std::string output;
  // A runtime that fails to start or times out leaves output empty, so describe falls back to
  // unknown values.
  if (run && !run->timed_out) {
    std::string err = text::to_valid_utf8(run->err);
    // The runtime prints its version to stderr; stdout is used only when stderr is blank.
    output = text::is_blank(err) ? text::to_valid_utf8(run->out) : err;
  }
  return describe(path, output);
}

void collect_java_exes(const fs::path& folder, int depth, JavaCandidates& candidates) {
  if (!is_dir(folder)) return;
  fs::path own = folder / "bin" / kExecutableName;
  if (is_file(own)) {
    candidates.insert(own);
    return;
  }
  // depth 0 checks only the folder itself; each level of subfolders uses one unit of depth.
  if (depth <= 0) return;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    // is_directory follows links, so a link to a runtime folder is searched as well.
    if (it->is_directory(entry_ec)) collect_java_exes(it->path(), depth - 1, candidates);
  }
}

std::vector<fs::path> system_java_roots() { return {"/usr/lib/jvm"}; }

std::vector<JavaInstallation> discover_javas(const fs::path& data_root, const std::vector<fs::path>& system_roots) {
  JavaCandidates candidates;
  // The managed folder holds java-<major> folders, so depth 4 reaches the nested layout an
  // installed archive may have.
  collect_java_exes(managed_java_dir(data_root), 4, candidates);
  collect_java_exes(data_root / "runtime", 4, candidates);
  collect_java_exes(data_root / "jre", 3, candidates);
  for (const fs::path& root : system_roots) collect_java_exes(root, 3, candidates);
  if (auto home = env("HOME")) collect_java_exes(fs::path(*home) / ".jdks", 3, candidates);
  if (auto java_home = env("JAVA_HOME")) {
    fs::path java = fs::path(*java_home) / "bin" / kExecutableName;
    if (is_file(java)) candidates.insert(java);
  }
  if (auto search_path = env("PATH")) add_search_path_entries(*search_path, candidates);

  std::vector<JavaInstallation> javas;
  // Probed one after another, each taking up to kProbeTimeout when a runtime hangs.
  for (const fs::path& candidate : distinct_runtimes(candidates)) javas.push_back(probe_java(candidate));
  // stable_sort with path as the tie-breaker gives the same order on every call.
  std::stable_sort(javas.begin(), javas.end(), [](const JavaInstallation& a, const JavaInstallation& b) {
    std::uint32_t ma = a.major.value_or(0);
    std::uint32_t mb = b.major.value_or(0);
    if (ma != mb) return ma > mb;
    return a.path < b.path;
  });
  return javas;
}

std::optional<fs::path> find_java_exe_recursive(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    // The link itself is looked at: following links to folders could walk a loop forever.
    fs::file_status status = it->symlink_status(entry_ec);
    if (entry_ec) continue;
    // Only real folders are entered; anything else whose name matches, including a link, is
    // returned.
    if (fs::is_directory(status)) {
      if (auto found = find_java_exe_recursive(it->path())) return found;
    } else if (text::iequals_ascii(it->path().filename().string(), kExecutableName)) {
      return it->path();
    }
  }
  return std::nullopt;
}

std::string detect_java_path_string(const fs::path& data_root, const std::vector<fs::path>& system_roots) {
  auto javas = discover_javas(data_root, system_roots);
  // Without any discovered runtime the bare name is returned for the system search path to
  // resolve.
  if (javas.empty()) return std::string(kExecutableName);
  return text::to_valid_utf8(javas.front().path.string());
}

std::string_view executable_name() { return kExecutableName; }

fs::path managed_java_dir(const fs::path& data_root) { return data_root / "java"; }

}  // namespace java
