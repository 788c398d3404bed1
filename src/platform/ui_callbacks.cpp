/*
 * Keeps one process-wide failure reporter. run_ui_callback runs a callback through run_catching
 * and, when something escapes, sends "[UI] <what>: <error>" to the reporter set by
 * set_ui_failure_reporter, or to standard error while none is set.
 */
#include <iostream>
#include <mutex>

#include "common/result.h"
#include "platform/ui_loop.h"

namespace platform {

namespace {

struct Reporter {
  std::mutex mutex;
  std::function<void(const std::string&)> report;
};

Reporter& reporter() {
  static Reporter kept;
  return kept;
}

void report_failure(const std::string& failure) {
  // The reporter is copied under the lock and called after it is released, so a reporter that
  // calls set_ui_failure_reporter does not block on the same non-recursive mutex.
  std::function<void(const std::string&)> report;
  {
    std::lock_guard lock(reporter().mutex);
    report = reporter().report;
  }
  // A reporter that itself throws is caught and its failure dropped.
  if (report) (void)run_catching([&] { report(failure); });
  else std::cerr << failure << '\n';
}

}  // namespace

void set_ui_failure_reporter(std::function<void(const std::string& failure)> report) {
  std::lock_guard lock(reporter().mutex);
  reporter().report = std::move(report);
}

bool run_ui_callback(const char* what, const std::function<void()>& callback) {
  Status ran = run_catching(callback);
  if (!ran) report_failure(std::string("[UI] ") + what + ": " + ran.error());
  return ran.ok();
}

}  // namespace platform
