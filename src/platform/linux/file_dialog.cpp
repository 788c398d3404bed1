#include "platform/file_dialog.h"

#include <gtk/gtk.h>

#include <functional>
#include <future>
#include <memory>

#include "platform/ui_loop.h"

namespace platform {

namespace {

using Paths = std::vector<std::filesystem::path>;
using Answer = std::function<void(Paths)>;

GtkFileChooserNative* new_dialog(const std::string& title, const FileFilter& filter, bool multiple) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Aç", "_İptal");
  GtkFileFilter* names = gtk_file_filter_new();
  gtk_file_filter_set_name(names, filter.name.c_str());
  for (const auto& pattern : filter.patterns) gtk_file_filter_add_pattern(names, pattern.c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), names);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple ? TRUE : FALSE);
  return dialog;
}

Paths chosen_paths(GtkNativeDialog* dialog, gint response) {
  Paths chosen;
  if (response != GTK_RESPONSE_ACCEPT) return chosen;
  GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
  for (GSList* item = names; item != nullptr; item = item->next) chosen.emplace_back(static_cast<char*>(item->data));
  g_slist_free_full(names, g_free);
  return chosen;
}

void answer_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  // A failed answer leaves the waiting worker a broken promise.
  run_ui_callback("file dialog answer", [&] { (*answer)(chosen_paths(dialog, response)); });
  g_object_unref(dialog);
}

// Shows the dialog without a nested loop: the answer arrives through its response signal.
void show_dialog(const std::string& title, const FileFilter& filter, bool multiple, Answer answer) {
  GtkFileChooserNative* dialog = new_dialog(title, filter, multiple);
  g_signal_connect(dialog, "response", G_CALLBACK(answer_response), new Answer(std::move(answer)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

Paths run_dialog(const std::string& title, const FileFilter& filter, bool multiple) {
  if (on_main_thread()) {
    // The UI thread itself asked: only a modal run can answer in place.
    GtkFileChooserNative* dialog = new_dialog(title, filter, multiple);
    Paths chosen = chosen_paths(GTK_NATIVE_DIALOG(dialog), gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)));
    g_object_unref(dialog);
    return chosen;
  }
  // Only the dialog's side holds the promise, so an answer that never comes breaks it.
  std::promise<Paths> promise;
  std::future<Paths> result = promise.get_future();
  auto answer = std::make_shared<std::promise<Paths>>(std::move(promise));
  post_to_ui_thread([answer, title, filter, multiple] {
    show_dialog(title, filter, multiple, [answer](Paths chosen) { answer->set_value(std::move(chosen)); });
  });
  try {
    return result.get();
  } catch (const std::future_error&) {
    return {};
  }
}

}  // namespace

std::optional<std::filesystem::path> choose_file(const std::string& title, const FileFilter& filter) {
  Paths chosen = run_dialog(title, filter, false);
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

std::vector<std::filesystem::path> choose_files(const std::string& title, const FileFilter& filter) {
  return run_dialog(title, filter, true);
}

}  // namespace platform
