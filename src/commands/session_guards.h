// Social and profile channels are for signed-in network accounts only, by the local API's own session
// rule (server_api/session_checks.h).
#pragma once

#include <string_view>

#include "commands/invoke_args.h"
#include "common/json.h"

namespace commands {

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
