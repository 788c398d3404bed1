// Social and profile channels are for signed-in network accounts only. The checks read the account
// store anew every time, so a change written by another request is seen by the next one.
#pragma once

#include <string_view>

#include "commands/invoke_args.h"
#include "common/json.h"

namespace commands {

// True when username (trimmed) is the store's active user and the first saved account of that name
// is marked online ("isOffline" exactly false) with a non-blank token. Names compare trimmed, ASCII
// letters without regard to case.
bool is_online_social_allowed_in_store(const Json& store, std::string_view username);
bool is_online_social_session(std::string_view username);
// The same test for the store's own active user name.
bool is_active_online_session();

// An object gets "success": false, "offlineBlocked": true and the family's message; anything else
// passes unchanged.
Json offline_social_denied(Json extra);
Json offline_profile_denied(Json extra);

// Which name a guarded channel checks.
enum class GuardedUser {
  TextFirst,             // the first argument as text
  UsernameKey,           // text "username"
  UsernameKeyOrActive,   // a filled "username", else the active session
  ActiveSession,         // the active session only
};

struct ChannelGuard {
  GuardedUser user;
  Json (*offline_answer)();
};

bool guard_passes(const ChannelGuard& guard, const InvokeArgs& args);

// The answers of guarded channels without an online session, named by the channel table.
Json social_empty();
Json social_friends();
Json social_blocked();
Json social_messages();
Json profile_empty();
Json profile_quests();
Json profile_server_stats();
Json profile_survival();
Json profile_leaderboards();
Json default_role();

}  // namespace commands
