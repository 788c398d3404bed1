// The UI thread's event loop: everything that touches windows runs on it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

// True on the process's main thread, the only one allowed to create and run the UI loop.
bool on_main_thread();

// Queues a task for the UI thread; safe from any thread. Tasks run in the order queued, after
// pending input and redraws, so a flood of tasks cannot starve the window.
void post_to_ui_thread(std::function<void()> task);

// Runs the loop on the main thread until quit_ui_loop; returns the code given there.
int run_ui_loop();
void quit_ui_loop(int code);

// Turns the loop until done() holds or the time-out passes; tells whether done() held.
bool run_ui_loop_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Handles what is already queued (drawing included) without waiting, so a window shows before the
// loop runs.
void process_pending_ui_events();

// Every callback that the UI loop runs (posted tasks, window and web view signals) goes through
// run_ui_callback: what escapes it must never unwind into the toolkit, which would end the process.
// It is handed to the reporter instead (standard error until one is set) and the loop goes on.
void set_ui_failure_reporter(std::function<void(const std::string& failure)> reporter);
// False when something escaped the callback.
bool run_ui_callback(const char* what, const std::function<void()>& callback);

// Ends the process at once: no static destructors run under threads that are still working.
[[noreturn]] void exit_process_now(int code);

}  // namespace platform
