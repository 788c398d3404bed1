// Sign-in, registration and web single sign-on against the network's web API, with the local
// account store of the local API server as fallback. Every answer is the JSON object the page gets:
// failures carry "success": false and a Turkish "message", never errors. All of them block.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"
#include "services/discord_rpc.h"

namespace zarno_api {

// {"success": true, "data": {"credits", "email", "role", "token", "username"}} or {"success": false, "message"}.
Json leaderos_login(const std::string& username, const std::string& password, const DiscordRpcHandle& rpc);

// The local account store's decision (signed in, or the name or password refused); nullopt when it
// could not be asked or failed for another reason.
std::optional<Json> try_local_login_fallback(const std::string& username, const std::string& password,
                                             const DiscordRpcHandle& rpc);

// The e-mail travels as a JSON text when given and as null when not.
Json leaderos_register(const std::string& username, const std::string& password,
                       const std::optional<std::string>& email);

// Redeems a one-time code of the web site; on success the account becomes the active online account.
Json exchange_web_sso_code(const std::string& code, const DiscordRpcHandle& rpc);

}  // namespace zarno_api
