/*
 * Builds the answers that guarded social and profile channels give without an online session, and
 * decides whether a guard passes. Each named answer starts from a channel-shaped empty value and
 * goes through denied, which marks it as offline-blocked with its family's message. guard_passes
 * asks server_api's session checks about the name that the guard selects.
 */
#include "commands/session_guards.h"

#include "server_api/session_checks.h"

namespace commands {

namespace {

Json denied(Json extra, std::string_view message) {
  // Non-object values are returned untouched, so an answer of another shape is never rewritten.
  if (!extra.is_object()) return extra;
  extra["success"] = false;
  extra["offlineBlocked"] = true;
  extra["message"] = message;
  return extra;
}

}  // namespace

Json offline_social_denied(Json extra) {
  return denied(std::move(extra), "Arkadaşlık sistemi çevrimdışı modda kullanılamaz.");
}

Json offline_profile_denied(Json extra) {
  return denied(std::move(extra), server_api::kOfflineProfileText);
}

Json social_empty() { return offline_social_denied(Json::object()); }
Json social_friends() { return offline_social_denied({{"friends", Json::array()}, {"requests", Json::array()}}); }
Json social_blocked() { return offline_social_denied({{"blockedUsers", Json::array()}}); }
Json social_messages() { return offline_social_denied({{"messages", Json::array()}}); }
Json profile_empty() { return offline_profile_denied(Json::object()); }
Json profile_quests() { return offline_profile_denied({{"quests", Json::array()}}); }
Json profile_server_stats() { return offline_profile_denied({{"servers", Json::array()}, {"summary", Json::object()}}); }
Json profile_survival() {
  return offline_profile_denied({{"synced", false},
                                 {"survival", nullptr},
                                 {"serverStats", Json::array()},
                                 {"serverSummary", Json::object()},
                                 {"loginHistory", Json::array()},
                                 {"punishments", Json::array()}});
}
Json profile_leaderboards() { return offline_profile_denied({{"entries", Json::array()}, {"myRank", nullptr}}); }
// Returned as it is, with no offline marking.
Json default_role() { return "Oyuncu"; }

bool guard_passes(const ChannelGuard& guard, const InvokeArgs& args) {
  switch (guard.user) {
    case GuardedUser::TextFirst:
      return server_api::online_social_session(args.text_first());
    case GuardedUser::UsernameKey:
      return server_api::online_social_session(args.text("username"));
    case GuardedUser::UsernameKeyOrActive:
      // A filled username is checked as that user; a missing or empty one falls back to the active
      // session.
      if (auto user = args.optional_filled_text("username")) return server_api::online_social_session(*user);
      return server_api::active_online_session();
    case GuardedUser::ActiveSession:
      return server_api::active_online_session();
  }
  // Reached only for a value outside the enumeration; such a guard never passes.
  return false;
}

}  // namespace commands
