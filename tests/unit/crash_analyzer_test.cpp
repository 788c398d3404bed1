/*
 * Tests the crash analyzer. diagnose_text takes log text, optional crash-report text and an exit
 * code. It checks an ordered signature table to choose category, title, severity, culprit and
 * quick fix, and it collects masked key lines and a log tail. inspect_latest_crash finds the
 * newest latest.log and crash file under a data root and passes their text to the same diagnosis.
 * Extraction and file-matching helpers are called directly. Categories and messages are compared
 * verbatim, so wording changes must be made here as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "launch/crash_analyzer.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using crash_analyzer::CrashDiagnosis;
using crash_analyzer::diagnose_text;

// Holds no error line, so the appended line decides the category; on its own with exit code 0 it
// reads as healthy.
constexpr const char* kCleanLog =
    "[12:00:00] [main/INFO]: Loading Minecraft 1.21.4\n"
    "[12:00:05] [Render thread/INFO]: Stopping!\n";

// Diagnoses log text alone, with no crash report.
CrashDiagnosis diagnose_log(const std::string& log, std::optional<std::int32_t> exit_code = std::nullopt) {
  return diagnose_text(log, std::nullopt, exit_code);
}

struct SignatureCase {
  const char* line;
  const char* category;
  const char* culprit;
};

TEST(CrashDiagnosis, EachSignatureRowGivesItsCategoryAndCulprit) {
  // One line per signature row. Matching ignores case, as the upper-case collector line and the
  // lower-case class name show. A missing-field error names its symbol as culprit, while the
  // generic class-not-found row does not. Every match is critical even with exit code 0.
  const std::vector<SignatureCase> cases = {
      {"java.lang.OutOfMemoryError: Java heap space", "ram", "JVM Bellek Sınırı (Heap / Metaspace)"},
      {"GC OVERHEAD LIMIT EXCEEDED", "ram", "JVM Bellek Sınırı (Heap / Metaspace)"},
      {"org.spongepowered.asm.mixin.transformer.throwables.MixinTransformerError: boom", "mixin",
       "Mixin Hedef Çakışması"},
      {"net.fabricmc.loader.impl.FormattedException: Incompatible mods found!", "mods", "Fabric Mod Bağımlılığı"},
      {"GLFW error 65542: WGL: The driver does not appear to support OpenGL", "graphics",
       "LWJGL / Ekran Kartı Grafik Bağlamı"},
      {"# Problematic frame: C  [atio6axx.dll+0x1234]", "graphics", "AMD Radeon OpenGL Sürücüsü (atio6axx.dll)"},
      {"java.lang.UnsupportedClassVersionError: net/minecraft/client/main/Main", "java",
       "JVM Çalışma Ortamı (Java Sürümü)"},
      {"Exception in thread \"main\" java.lang.NoSuchFieldError: field_1234", "api", "NoSuchFieldError: field_1234"},
      {"caused by something: java.lang.noclassdeffounderror lowercase", "api", "Uyumsuz Mod / API Çağrısı"},
  };
  for (const SignatureCase& c : cases) {
    const CrashDiagnosis d = diagnose_log(std::string(kCleanLog) + c.line + "\n", 0);
    EXPECT_EQ(d.category, c.category) << c.line;
    EXPECT_EQ(d.culprit, c.culprit) << c.line;
    EXPECT_EQ(d.severity, "critical") << c.line;
  }
}

TEST(CrashDiagnosis, EarlierRowsWinOverLaterOnes) {
  // All three lines match a signature. The memory row comes before the mixin rows in the table, so
  // ram wins even though its line is last in the log.
  const CrashDiagnosis d = diagnose_log(
      "[main/ERROR]: Mixin apply for mod sodium failed\n"
      "org.spongepowered.asm.mixin.injection.throwables.InvalidInjectionException: x\n"
      "java.lang.OutOfMemoryError: Java heap space\n");
  EXPECT_EQ(d.category, "ram");
  EXPECT_EQ(d.quick_fix_action, "increase-ram");
  EXPECT_EQ(d.quick_fix_label, "RAM Ayarını +2 GB Artır");
}

TEST(CrashDiagnosis, ExitCodeDecidesForACleanLog) {
  // With no signature in the log, one specific exit code maps to ram and any other nonzero code
  // gives an unknown warning naming the code. Exit code 0 or no code gives healthy with the
  // open-logs quick fix.
  EXPECT_EQ(diagnose_log(kCleanLog, -805306369).category, "ram");

  const CrashDiagnosis failed = diagnose_log(kCleanLog, 1);
  EXPECT_EQ(failed.category, "unknown");
  EXPECT_EQ(failed.severity, "warning");
  EXPECT_EQ(failed.culprit, "Çıkış kodu: 1");

  for (std::optional<std::int32_t> code : {std::optional<std::int32_t>(0), std::optional<std::int32_t>()}) {
    const CrashDiagnosis healthy = diagnose_log(kCleanLog, code);
    EXPECT_EQ(healthy.category, "healthy");
    EXPECT_EQ(healthy.severity, "healthy");
    EXPECT_EQ(healthy.culprit, "Son oturum normal kapanmış görünüyor");
    EXPECT_EQ(healthy.quick_fix_action, "open-logs");
    EXPECT_EQ(healthy.quick_fix_label, "Log Klasörünü Aç");
  }
}

TEST(CrashDiagnosis, HarmlessRealmsAndProfileErrorsAreNoKeyLines) {
  // These two error lines are filtered out before key-line collection, so they neither appear as
  // key lines nor spoil the healthy verdict.
  const CrashDiagnosis d = diagnose_log(std::string(kCleanLog) +
                                            "[12:00:01] [main/ERROR]: Failed to fetch user properties\n"
                                            "[12:00:01] [main/ERROR]: Couldn't connect to realms\n",
                                        0);
  EXPECT_TRUE(d.key_lines.empty());
  EXPECT_EQ(d.category, "healthy");
}

TEST(CrashDiagnosis, UnknownErrorTakesTheFirstKeyLineAsCulprit) {
  // Key lines are trimmed lines with an ERROR tag or a "Caused by:" start. With no signature
  // match, the first key line becomes the culprit.
  const CrashDiagnosis d = diagnose_log("  [Render thread/ERROR]: Something broke  \nCaused by: x.Y\n");
  EXPECT_EQ(d.category, "unknown");
  EXPECT_EQ(d.culprit, "[Render thread/ERROR]: Something broke");
  EXPECT_EQ(d.key_lines, (std::vector<std::string>{"[Render thread/ERROR]: Something broke", "Caused by: x.Y"}));
}

TEST(CrashDiagnosis, KeyLinesAreDistinctLastFiveInFileOrder) {
  std::string repeated = kCleanLog;
  // Duplicates collapse to one entry. Of six distinct lines only the last five remain, still in
  // file order.
  for (int i = 0; i < 10; ++i) repeated += "[main/ERROR]: same failure\n";
  EXPECT_EQ(diagnose_log(repeated).key_lines, std::vector<std::string>{"[main/ERROR]: same failure"});

  std::string six;
  for (int i = 1; i <= 6; ++i) six += "[main/ERROR]: failure " + std::to_string(i) + "\n";
  EXPECT_EQ(diagnose_log(six).key_lines,
            (std::vector<std::string>{"[main/ERROR]: failure 2", "[main/ERROR]: failure 3", "[main/ERROR]: failure 4",
                                      "[main/ERROR]: failure 5", "[main/ERROR]: failure 6"}));
}

TEST(CrashDiagnosis, CutsCountCharactersNotBytes) {
  std::string wide;
  // Cuts count UTF-8 characters. A key line stops at 180: the 14-character prefix plus 166 "ş". A
  // missing-symbol culprit stops at 110: 19 plus 91. This keeps two-byte characters whole.
  for (int i = 0; i < 200; ++i) wide += "ş";
  const CrashDiagnosis key = diagnose_log("[main/ERROR]: " + wide + "\n");
  ASSERT_EQ(key.key_lines.size(), 1u);
  std::string expected_key = "[main/ERROR]: ";
  for (int i = 0; i < 180 - 14; ++i) expected_key += "ş";
  EXPECT_EQ(key.key_lines[0], expected_key);

  std::string expected_api = "NoSuchMethodError: ";
  for (int i = 0; i < 110 - 19; ++i) expected_api += "ş";
  EXPECT_EQ(crash_analyzer::extract_missing_symbol("at x\njava.lang.NoSuchMethodError: " + wide + "\n"),
            expected_api);
}

TEST(CrashDiagnosis, MixinCulpritFromTheLog) {
  // The mixin culprit comes from the apply-failure line. "failed … from mod M -> target" gives "M
  // -> target" with the CRLF dropped. Without a target it gives "Mod: X", and without a mod name
  // the unknown placeholder. A "merged by" line names the conflicting mod, and an empty one falls
  // back to the generic title.
  const CrashDiagnosis target = diagnose_log(
      "[main/WARN]: nothing\n"
      "Mixin apply for mod sodium failed sodium.mixins.json:MixinX from mod sodium -> "
      "net.minecraft.class_123: InvalidInjectionException\r\n");
  EXPECT_EQ(target.category, "mixin");
  EXPECT_EQ(target.culprit, "sodium -> net.minecraft.class_123");

  EXPECT_EQ(diagnose_log("Mixin apply for mod iris failed\n").culprit, "Mod: iris");
  EXPECT_EQ(diagnose_log("Mixin apply for mod \n").culprit, "Mod: bilinmiyor");
  EXPECT_EQ(diagnose_log("MixinApplyError: method merged by fabric-api conflicts\n").culprit,
            "Çakışan Mixin (fabric-api)");
  EXPECT_EQ(diagnose_log("MixinApplyError: merged by \n").culprit, "Mixin Hedef Çakışması");
}

TEST(CrashDiagnosis, GraphicsCulpritNamesTheDriver) {
  // The graphics culprit comes from the driver module named in the crash-report text, mapped to a
  // driver label, so the report is searched and not only the log.
  const CrashDiagnosis nvidia = diagnose_text(
      kCleanLog, "# EXCEPTION_ACCESS_VIOLATION (0xc0000005)\n# C  [nvoglv64.dll+0xabc]\n", std::nullopt);
  EXPECT_EQ(nvidia.category, "graphics");
  EXPECT_EQ(nvidia.culprit, "NVIDIA OpenGL Sürücüsü (nvoglv64.dll)");
  EXPECT_EQ(diagnose_text(kCleanLog, "EXCEPTION_ACCESS_VIOLATION in igxelpicd64.dll", std::nullopt).culprit,
            "Intel Grafik Sürücüsü");
}

// The first three dependency lines are trimmed and joined with " | ", and the fourth is ignored.
// The direct call shows the extracted text is capped at 90 characters.
TEST(CrashDiagnosis, ModConflictJoinsThreeDependencyLines) {
  const std::string log =
      "Incompatible mods found!\n"
      "  - Mod 'Sodium' (sodium) 0.6.0 requires version 1.21.4 of minecraft\n"
      "\t- Requires version 0.16 of fabricloader\n"
      "  - Mod 'Iris' (iris) needs sodium\n"
      "  - Mod 'Lithium' (lithium) is ignored\n";
  const CrashDiagnosis d = diagnose_log(log);
  EXPECT_EQ(d.category, "mods");
  EXPECT_EQ(d.culprit,
            "- Mod 'Sodium' (sodium) 0.6.0 requires version 1.21.4 of minecraft | - Requires version 0.16 of "
            "fabricloader | - Mod 'Iris' (iris) needs sodium");
  EXPECT_EQ(crash_analyzer::extract_fabric_mod_conflict("Mod '" + std::string(100, 'a')).size(), 90u);
}

TEST(CrashDiagnosis, JavaVerdictHasNoQuickFixAndSerialisesInFieldOrder) {
  // This row has no quick fix, so both quick-fix keys serialise as null. to_json keeps a fixed key
  // order. crashReportPath is null when absent, while logPath is an empty string for text-only
  // input.
  const CrashDiagnosis d = diagnose_log("has been compiled by a more recent version of the Java Runtime\n");
  EXPECT_EQ(d.category, "java");
  const OrderedJson json = crash_analyzer::to_json(d);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"category", "title", "severity", "culprit", "summary", "solutions",
                                            "quickFixAction", "quickFixLabel", "logPath", "crashReportPath",
                                            "keyLines", "logTail"}));
  EXPECT_TRUE(json["quickFixAction"].is_null());
  EXPECT_TRUE(json["quickFixLabel"].is_null());
  EXPECT_TRUE(json["crashReportPath"].is_null());
  EXPECT_EQ(json["logPath"], "");
  EXPECT_EQ(json["title"], "Java Sürümü Uyumsuz");
}

TEST(CrashDiagnosis, TailKeepsTheLast220LinesWithoutCarriageReturns) {
  std::string log;
  for (int i = 1; i <= 300; ++i) log += "line " + std::to_string(i) + "\r\n";
  const CrashDiagnosis d = diagnose_log(log);
  std::string expected;
  for (int i = 81; i <= 300; ++i) expected += (i > 81 ? "\n" : "") + ("line " + std::to_string(i));
  EXPECT_EQ(d.log_tail, expected);
  EXPECT_EQ(diagnose_log("only\n").log_tail, "only");
}

TEST(CrashDiagnosis, SecretsNeverLeaveInLinesTailOrCulprit) {
  // Values after "--accessToken", "password=" and "token:" are masked as *** before lines are
  // stored. Key lines, the tail, the culprit and the serialised JSON therefore never hold them.
  const std::string log =
      "[main/INFO]: Launching with --accessToken eyJhbGciOi.eyJzdWIiOiIx.c2lnbmF0dXJl --version 1.21.4\n"
      "[main/ERROR]: Login failed for password=hunter2 (Session ID is token:abcdef123:0011)\n";
  const CrashDiagnosis d = diagnose_log(log, 1);
  const std::string all = json_io::dump(crash_analyzer::to_json(d));
  for (const char* secret : {"eyJhbGciOi", "hunter2", "abcdef123"}) EXPECT_EQ(all.find(secret), std::string::npos);
  EXPECT_EQ(d.culprit, "[main/ERROR]: Login failed for password=*** (Session ID is token:***)");
  EXPECT_NE(d.log_tail.find("--accessToken *** --version 1.21.4"), std::string::npos);
}

class LatestCrashFiles : public ::testing::Test {
 protected:
  testkit::TempDir root;

  // Backdates the file's modification time by age_seconds so that recency ordering between files
  // is deterministic.
  fs::path write(const fs::path& relative, const std::string& content, int age_seconds) {
    const fs::path path = root.path() / relative;
    testkit::write_file(path, content);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
    return path;
  }
};

TEST_F(LatestCrashFiles, NewerInstanceLogWinsOverTheDataRootLog) {
  write("logs/latest.log", "[main/ERROR]: old root\n", 100);
  const fs::path newer = write("instances/a/logs/latest.log", "[main/ERROR]: newer instance\n", 10);
  write("instances/b/logs/latest.log", "[main/ERROR]: older instance\n", 50);
  Result<CrashDiagnosis> d = crash_analyzer::inspect_latest_crash(root.path(), 0);
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(d->log_path, newer.string());
  EXPECT_EQ(d->key_lines, std::vector<std::string>{"[main/ERROR]: newer instance"});
  EXPECT_FALSE(d->crash_report_path.has_value());
}

TEST_F(LatestCrashFiles, CrashFileAloneIsDiagnosed) {
  // hs_err_pid files inside instance folders count as crash files alongside
  // crash-reports/crash-*.txt, and the newer one is chosen. With no log, its text feeds both the
  // matching and the tail.
  const fs::path hs_err = write("instances/x/hs_err_pid4242.log",
                                "# A fatal error\n# EXCEPTION_ACCESS_VIOLATION\n# C  [atio6axx.dll]\n", 5);
  write("crash-reports/crash-2026-01-01_00.00.00-client.txt", "older report\n", 60);
  Result<CrashDiagnosis> d = crash_analyzer::inspect_latest_crash(root.path(), std::nullopt);
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(d->category, "graphics");
  EXPECT_EQ(d->log_path, "");
  EXPECT_EQ(d->crash_report_path, hs_err.string());
  EXPECT_EQ(d->log_tail, "# A fatal error\n# EXCEPTION_ACCESS_VIOLATION\n# C  [atio6axx.dll]");
}

TEST_F(LatestCrashFiles, NoLogOrOnlyEmptyFilesIsAnError) {
  const std::string expected = "Oyun günlüğü (latest.log veya crash-report) bulunamadı.";
  // No files and only empty files give the same not-found error, so an empty file is treated as
  // absent.
  EXPECT_EQ(crash_analyzer::inspect_latest_crash(root.path(), 1).error(), expected);
  write("logs/latest.log", "", 5);
  write("crash-reports/crash-1.txt", "", 5);
  EXPECT_EQ(crash_analyzer::inspect_latest_crash(root.path(), 1).error(), expected);
}

TEST_F(LatestCrashFiles, StrayLegacyBytesDoNotHideTheCrash) {
  // Bytes that are not valid UTF-8 in an earlier line do not stop the read, and the memory
  // signature on the next line still matches.
  write("logs/latest.log", "C:\\Users\\\xFE\xFDk\\x\njava.lang.OutOfMemoryError: Java heap space\n", 5);
  Result<CrashDiagnosis> d = crash_analyzer::inspect_latest_crash(root.path(), 1);
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(d->category, "ram");
}

TEST_F(LatestCrashFiles, MatchingIsByLowerCasedNameOfFilesOnly) {
  // Prefix and extension are compared against the lower-cased file name. CRASH-A.TXT matches. A
  // wrong extension, a prefix not at the start and a directory with a matching name do not. A
  // missing folder adds nothing and raises no error.
  write("crash-reports/CRASH-A.TXT", "a", 1);
  write("crash-reports/crash-b.log", "b", 1);
  write("crash-reports/report-crash-c.txt", "c", 1);
  fs::create_directories(root.path() / "crash-reports" / "crash-dir.txt");
  std::vector<fs::path> found;
  crash_analyzer::collect_matching_files(root.path() / "crash-reports", "crash-", ".txt", found);
  crash_analyzer::collect_matching_files(root.path() / "missing", "crash-", ".txt", found);
  EXPECT_EQ(found, std::vector<fs::path>{root.path() / "crash-reports" / "CRASH-A.TXT"});
}

TEST_F(LatestCrashFiles, EqualTimesKeepTheEarlierCandidate) {
  // With equal modification times the earlier candidate wins. A nonexistent path is skipped, and
  // an empty list gives nullopt.
  const fs::path first = write("first.log", "1", 30);
  const fs::path second = write("second.log", "2", 30);
  fs::last_write_time(second, fs::last_write_time(first));
  EXPECT_EQ(crash_analyzer::pick_newest_path({root.path() / "gone.log", first, second}), first);
  EXPECT_EQ(crash_analyzer::pick_newest_path({}), std::nullopt);
}

}  // namespace
