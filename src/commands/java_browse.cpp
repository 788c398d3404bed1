/*
 * Lets the user pick a Java executable through the native file dialog, or through a chooser a test
 * supplies, and checks the chosen file's name. It then probes the runtime and returns its details
 * to the page as a runtime entry marked "managed": false.
 */
#include "commands/java_browse.h"

#include <string>

#include "common/text.h"
#include "game/java.h"
#include "platform/file_dialog.h"

namespace commands {

namespace {

// On Linux the runtime is "java"; the names of the Windows build stay accepted.
bool is_java_executable_name(const std::filesystem::path& path) {
  // The comparison uses a lowercased copy, so "JAVAW.EXE" is accepted.
  std::string name = text::to_lower_ascii(path.filename().string());
  return name == "java" || name == "javaw" || name == "java.exe" || name == "javaw.exe";
}

}  // namespace

Json handle_browse_java_exe(const FileChooser& choose) {
  auto chosen = choose ? choose()
                       : platform::choose_file("Java Çalıştırılabilir Dosyasını Seç (" + std::string(java::executable_name()) + ")",
                                               {"Java Executable", {"java", "javaw", "*.exe"}});
  if (!chosen) return Json{{"success", false}, {"canceled", true}};
  // A path with no file name part, such as one ending in a separator, is refused with the same
  // error as a wrong name.
  if (!chosen->has_filename() || !is_java_executable_name(*chosen)) {
    return Json{{"success", false}, {"error", "Lütfen geçerli bir " + std::string(java::executable_name()) + " dosyası seçin."}};
  }
  // The answer reports success once the name passes, and the probe's findings fill the fields as
  // they are. majorVersion is 0 when the probe found none.
  java::JavaInstallation runtime = java::probe_java(*chosen);
  return Json{{"success", true},
              {"runtime",
               {{"path", text::to_valid_utf8(chosen->string())},
                {"versionString", runtime.version},
                {"vendor", runtime.vendor},
                {"majorVersion", runtime.major.value_or(0)},
                {"managed", false}}}};
}

}  // namespace commands
