#include "platform/file_dialog.h"

#include <gtk/gtk.h>

#include <future>

#include "platform/ui_loop.h"

namespace platform {

namespace {

std::optional<std::filesystem::path> run_dialog(const std::string& title, const FileFilter& filter) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Aç", "_İptal");
  GtkFileFilter* names = gtk_file_filter_new();
  gtk_file_filter_set_name(names, filter.name.c_str());
  for (const auto& pattern : filter.patterns) gtk_file_filter_add_pattern(names, pattern.c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), names);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);

  std::optional<std::filesystem::path> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::filesystem::path(file);
      g_free(file);
    }
  }
  g_object_unref(dialog);
  return chosen;
}

}  // namespace

std::optional<std::filesystem::path> choose_file(const std::string& title, const FileFilter& filter) {
  if (on_main_thread()) return run_dialog(title, filter);
  auto answer = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
  auto result = answer->get_future();
  post_to_ui_thread([answer, title, filter] { answer->set_value(run_dialog(title, filter)); });
  return result.get();
}

}  // namespace platform
