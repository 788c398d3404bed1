// The account store (saved-accounts.json) and the remembered login (launcher-session.json).
#pragma once

#include <optional>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace config {

// The store as read; {"accounts": [], "activeUsername": ""} when missing or damaged. A file with the same
// size, modification time and file number as at the last read is not read again.
Json load_saved_accounts();
// The store as this process last read or wrote it (it is the store's only writer); read from the file
// only when the data root has not been seen yet.
Json last_known_saved_accounts();
// Merges the page's {activeUsername, accounts} into the store and writes it.
Status sync_saved_accounts(const Json& page_store);
// Adds or refreshes one account; a blank name does nothing and write failures are dropped.
void upsert_saved_account(std::string_view username, std::string_view token, bool offline, bool make_active);

std::optional<Json> get_login_credentials();
Status save_login_credentials(const Json& credentials);
Status clear_login_credentials();

}  // namespace config
