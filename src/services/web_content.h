// The network's web content and rewards for the page: clans, quests, news, the leaderboard, the launch
// heartbeat, promo codes, the daily reward and the launcher's music. Every call answers a JSON object
// (mostly the service's own JSON), never fails and never logs; the web back-off decides which ones
// skip the web API while it runs.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"

namespace zarno_api {

Json fetch_clans();
Json fetch_quests(const std::string& username);
Json fetch_db_news();
// Web API first, then the authentication service at the given base.
Json fetch_top_loaders(const std::optional<std::string>& auth_base);
// The token goes in the form body only; without a base, the network's default authentication service.
Json ostrel_heartbeat(const std::string& username, const std::string& token, const std::optional<std::string>& auth_base);
Json redeem_promo_code(const std::string& username, const std::string& code);
Json claim_daily_reward(const std::string& username);
// Web API first, then the local API server's list.
Json fetch_launcher_musics();

}  // namespace zarno_api
