// Local accounts in the launcher database's users table: sign-in and registration, for the local API
// and, in process, for the web account commands when the network's web API cannot be reached.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"
#include "server_api/json_answer.h"
#include "server_api/route_table.h"

namespace server_api {

// By user name or e-mail; a user-name match wins over another account's e-mail. 200 with
// {"success", "message", "data": {"id", "username", "email", "role", "credits", "token"}}, 401 for a
// wrong name or password, 403 for a banned account, 500 when the database fails. The sign-in is
// recorded (last_ip, last_login, launcher_logs) without ever failing it.
JsonAnswer route_auth_login(const std::string& name_or_email, const std::string& password,
                            const std::string& client_address);

// Creates the account, or gives a password to a row that has none (rows the social routes made).
// Of concurrent registrations of one such row exactly one succeeds; the others get "zaten kayıtlı".
JsonAnswer route_auth_register(const std::string& name, const std::string& password,
                               const std::optional<std::string>& email);

// The same from the request's body.
// POST "/api/auth/login" {"username", "password"}
JsonAnswer route_auth_login(const Json& body, const std::string& client_address);
HttpAnswer route_auth_login(const RouteRequest& request);
// POST "/api/auth/register" {"username", "password", "email"}
JsonAnswer route_auth_register(const Json& body);

}  // namespace server_api
