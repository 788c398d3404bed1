/*
 * Holds one process-wide LocalAccounts behind a mutex; use_local_accounts replaces it whole, and
 * local_accounts returns a copy so callers run the functions outside the lock.
 */
#include "services/local_accounts.h"

#include <mutex>
#include <utility>

namespace zarno_api {

namespace {

struct Installed {
  std::mutex mutex;
  LocalAccounts accounts;
};

Installed& installed() {
  static Installed instance;
  return instance;
}

}  // namespace

void use_local_accounts(LocalAccounts accounts) {
  std::lock_guard lock(installed().mutex);
  installed().accounts = std::move(accounts);
}

LocalAccounts local_accounts() {
  std::lock_guard lock(installed().mutex);
  return installed().accounts;
}

}  // namespace zarno_api
