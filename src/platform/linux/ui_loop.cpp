/*
 * Runs the GTK main loop and hands work to it. Each posted task becomes an idle source on the
 * default context that runs once and owns its copy of the task. The exit code lives in a static
 * that quit_ui_loop sets before the loop returns it.
 */
#include "platform/ui_loop.h"

#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace platform {

namespace {

using Task = std::function<void()>;

gboolean run_task_once(gpointer data) {
  // Returning G_SOURCE_REMOVE makes the source run only once.
  run_ui_callback("task", *static_cast<Task*>(data));
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<Task*>(data); }

void attach(GSource* source, Task task) {
  g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
  // delete_task frees the copy when the source is destroyed, whether or not the task ran.
  g_source_set_callback(source, run_task_once, new Task(std::move(task)), delete_task);
  g_source_attach(source, g_main_context_default());
  // Once attached, the context holds its own reference.
  g_source_unref(source);
}

int& exit_code() {
  static int code = 0;
  return code;
}

}  // namespace

// On Linux the main thread's thread id equals the process id.
bool on_main_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

// Not g_main_context_invoke: called on the UI thread it would run the task at once, inside its caller.
void post_to_ui_thread(std::function<void()> task) { attach(g_idle_source_new(), std::move(task)); }

int run_ui_loop() {
  exit_code() = 0;
  gtk_main();
  return exit_code();
}

void quit_ui_loop(int code) {
  exit_code() = code;
  // With no loop running, only the code is stored.
  if (gtk_main_level() > 0) gtk_main_quit();
}

bool run_ui_loop_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // The monotonic clock counts microseconds.
  gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeout.count()) * 1000;
  // Wakes the loop every 10 ms so the deadline is noticed without any event.
  guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = done();
  while (!held && g_get_monotonic_time() < deadline) {
    // Blocks until something is dispatched; the tick keeps this wait short.
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  g_source_remove(tick);
  return held;
}

void process_pending_ui_events() {
  // Dispatches whatever is ready, without blocking, until nothing is left.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void exit_process_now(int code) {
  // _exit skips stdio's own flushing at exit.
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace platform
