#include "platform/file_dialog.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <clocale>
#include <functional>
#include <future>
#include <memory>
#include <thread>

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

// GTK for a process whose window is not GTK's: one thread initialises it and runs its loop for the
// rest of the process, so every GTK call happens on that thread.
bool chooser_thread_ready() {
  static const bool ready = [] {
    auto started = std::make_shared<std::promise<bool>>();
    std::future<bool> result = started->get_future();
    std::thread([started] {
      try {
        // The process's number formats stay as they are; only GTK's own words follow the user's language.
        gtk_disable_setlocale();
        std::setlocale(LC_MESSAGES, "");
        const bool initialised = gtk_init_check(nullptr, nullptr) != FALSE;
        started->set_value(initialised);
        if (initialised) gtk_main();
      } catch (...) {
        // Nothing may end the process from here; a chooser that cannot start answers nothing.
      }
    }).detach();
    return result.get();
  }();
  return ready;
}

struct FolderRequest {
  std::string title;
  std::filesystem::path start;
  std::uintptr_t owner = 0;
  FolderAnswer answer;
};

void answer_folder(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<FolderRequest> request(static_cast<FolderRequest*>(data));
  std::optional<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::filesystem::path(name);
      g_free(name);
    }
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  try {
    request->answer(std::move(chosen));
  } catch (...) {
    // Nothing may unwind through GTK.
  }
}

// Window managers keep a transient window above its owner, even when the owner is another toolkit's.
void keep_above_owner(GtkWidget* dialog, std::uintptr_t owner) {
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (owner == 0 || !GDK_IS_X11_DISPLAY(display)) return;
  GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(owner));
  if (parent == nullptr) return;
  gdk_window_set_transient_for(gtk_widget_get_window(dialog), parent);
  g_object_set_data_full(G_OBJECT(dialog), "zarno-owner", parent, g_object_unref);
}

gboolean show_folder_dialog(gpointer data) {
  auto* request = static_cast<FolderRequest*>(data);
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(request->title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_İptal",
                                  GTK_RESPONSE_CANCEL, "_Seç", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  std::error_code ec;
  if (!request->start.empty() && std::filesystem::is_directory(request->start, ec)) {
    gtk_file_chooser_set_current_folder(chooser, request->start.c_str());
  }
  gtk_widget_realize(dialog);
  keep_above_owner(dialog, request->owner);
  g_signal_connect(dialog, "response", G_CALLBACK(answer_folder), request);
  gtk_window_present(GTK_WINDOW(dialog));
  return G_SOURCE_REMOVE;
}

}  // namespace

void choose_folder_detached(const std::string& title, const std::filesystem::path& start, std::uintptr_t owner,
                            FolderAnswer answer) {
  if (!chooser_thread_ready()) {
    answer(std::nullopt);
    return;
  }
  // An idle source runs on whichever thread turns the default context: the chooser's thread.
  g_idle_add(show_folder_dialog, new FolderRequest{title, start, owner, std::move(answer)});
}

std::optional<std::filesystem::path> choose_file(const std::string& title, const FileFilter& filter) {
  Paths chosen = run_dialog(title, filter, false);
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

std::vector<std::filesystem::path> choose_files(const std::string& title, const FileFilter& filter) {
  return run_dialog(title, filter, true);
}

}  // namespace platform
