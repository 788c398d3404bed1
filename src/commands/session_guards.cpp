#include "commands/session_guards.h"

#include "common/text.h"
#include "core/config_accounts.h"

namespace commands {

namespace {

bool same_user(std::string_view a, std::string_view b) {
  return text::iequals_ascii(text::trim(a), text::trim(b));
}

bool counts_as_online(const Json& account) {
  auto offline = account.find("isOffline");
  if (offline == account.end() || *offline != Json(false)) return false;  // a missing flag is offline
  auto token = account.find("token");
  return token != account.end() && token->is_string() && !text::is_blank(token->get<std::string>());
}

Json denied(Json extra, std::string_view message) {
  if (!extra.is_object()) return extra;
  extra["success"] = false;
  extra["offlineBlocked"] = true;
  extra["message"] = message;
  return extra;
}

}  // namespace

bool is_online_social_allowed_in_store(const Json& store, std::string_view username) {
  if (text::is_blank(username) || !store.is_object()) return false;
  auto active = store.find("activeUsername");
  if (active == store.end() || !active->is_string() || !same_user(active->get<std::string>(), username)) return false;
  auto accounts = store.find("accounts");
  if (accounts == store.end() || !accounts->is_array()) return false;
  for (const Json& account : *accounts) {
    if (!account.is_object()) continue;
    auto name = account.find("username");
    if (name == account.end() || !name->is_string() || !same_user(name->get<std::string>(), username)) continue;
    return counts_as_online(account);  // the first entry of the name decides
  }
  return false;
}

bool is_online_social_session(std::string_view username) {
  return is_online_social_allowed_in_store(config::load_saved_accounts(), username);
}

bool is_active_online_session() {
  Json store = config::load_saved_accounts();
  auto active = store.find("activeUsername");
  if (active == store.end() || !active->is_string()) return false;
  return is_online_social_allowed_in_store(store, active->get<std::string>());
}

Json offline_social_denied(Json extra) {
  return denied(std::move(extra), "Arkadaşlık sistemi çevrimdışı modda kullanılamaz.");
}

Json offline_profile_denied(Json extra) {
  return denied(std::move(extra), "Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.");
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
Json default_role() { return "Oyuncu"; }

bool guard_passes(const ChannelGuard& guard, const InvokeArgs& args) {
  switch (guard.user) {
    case GuardedUser::TextFirst:
      return is_online_social_session(args.text_first());
    case GuardedUser::UsernameKey:
      return is_online_social_session(args.text("username"));
    case GuardedUser::UsernameKeyOrActive:
      if (auto user = args.optional_filled_text("username")) return is_online_social_session(*user);
      return is_active_online_session();
    case GuardedUser::ActiveSession:
      return is_active_online_session();
  }
  return false;
}

}  // namespace commands
