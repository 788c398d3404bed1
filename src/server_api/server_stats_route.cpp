#include "server_api/server_stats_route.h"

#include "server_api/player_profile.h"
#include "server_api/statistics_reads.h"

namespace server_api {

namespace {

Json profile_value_or(const Json& profile, const char* key, Json fallback) {
  auto found = profile.find(key);
  return found != profile.end() ? *found : fallback;
}

}  // namespace

std::pair<std::uint16_t, OrderedJson> route_server_stats(std::string_view name, bool force) {
  auto [status, profile] = route_survival_profile(name, force);
  if (status != 200) return {status, OrderedJson(profile)};
  // Keys in this fixed order, not sorted like the other answers.
  OrderedJson answer = OrderedJson::object();
  answer["success"] = true;
  answer["dbConnected"] = profile_value_or(profile, "dbConnected", false);
  answer["username"] = profile_value_or(profile, "username", std::string(name));
  answer["serverStats"] = profile_value_or(profile, "serverStats", Json::array());
  answer["serverSummary"] = profile_value_or(profile, "serverSummary", Json::object());
  answer["fetchedAt"] = profile_value_or(profile, "fetchedAt", 0);
  return {status, std::move(answer)};
}

HttpAnswer handle_server_stats(const RouteRequest& request) {
  auto name = user_name(query_value(request.target.query, "username"));
  auto [status, body] = route_server_stats(name.value_or(""), force_flag(request.target.query));
  return respond_ordered_json(status, body);
}

}  // namespace server_api
