/*
 * Answers the server-stats request from the shared survival profile, copying only its statistics
 * keys into an ordered object. The request overload reads the query and writes that pair out as
 * JSON.
 */
#include "server_api/server_stats_route.h"

#include "common/json.h"
#include "server_api/player_profile.h"
#include "server_api/statistics_reads.h"

namespace server_api {

std::pair<std::uint16_t, OrderedJson> route_profile_server_stats(std::string_view name, bool force) {
  auto [status, shared] = shared_survival_profile(name, force);
  const Json& profile = *shared;
  // A non-200 profile answer is passed on as it is, only converted to ordered JSON.
  if (status != 200) return {status, OrderedJson(profile)};
  // Keys in this fixed order, not sorted like the other answers.
  OrderedJson answer = OrderedJson::object();
  answer["success"] = true;
  answer["dbConnected"] = json_io::member_or(profile, "dbConnected", false);
  answer["username"] = json_io::member_or(profile, "username", std::string(name));
  answer["serverStats"] = json_io::member_or(profile, "serverStats", Json::array());
  answer["serverSummary"] = json_io::member_or(profile, "serverSummary", Json::object());
  answer["fetchedAt"] = json_io::member_or(profile, "fetchedAt", 0);
  return {status, std::move(answer)};
}

HttpAnswer route_profile_server_stats(const RouteRequest& request) {
  auto name = user_name(query_value(request.target.query, "username"));
  // A missing or invalid username becomes an empty name here.
  auto [status, body] = route_profile_server_stats(name.value_or(""), force_flag(request.target.query));
  return respond_ordered_json(status, body);
}

}  // namespace server_api
