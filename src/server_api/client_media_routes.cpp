/*
 * Handles the client mod's media, telemetry and presence routes. Reads go through media_bridge,
 * and each media answer is a snapshot turned into JSON with "success" added. in_game_report reads
 * loose numeric fields, falling back to defaults instead of refusing the body, and the telemetry
 * route passes the result on to telemetry.
 */
#include "server_api/client_media_routes.h"

#include <limits>

#include "common/text.h"
#include "core/telemetry.h"
#include "server_api/body_fields.h"
#include "services/media_bridge.h"

namespace server_api {

namespace {

// The snapshot with its keys sorted and "success" added.
HttpAnswer snapshot_answer(const media_bridge::MediaSnapshot& snapshot) {
  Json answer = Json::parse(json_io::dump(media_bridge::to_json(snapshot)));
  answer["success"] = true;
  return respond_json(200, answer);
}

// Negative integers, floats, strings and missing members all give nullopt; in_game_report then
// uses 0, so "fps": -1 records 0.
std::optional<std::uint64_t> non_negative_integer(const Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end()) return std::nullopt;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  // Only a signed integer already checked as non-negative reaches this conversion.
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0) return found->get<std::uint64_t>();
  return std::nullopt;
}

std::optional<std::int64_t> signed_integer(const Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    // An unsigned value above the int64 maximum is refused instead of turning negative.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (found->is_number_integer()) return found->get<std::int64_t>();
  return std::nullopt;
}

std::string trimmed_text(const Json& body, const char* key) {
  return std::string(text::trim(body_string(body, key).value_or("")));
}

}  // namespace

InGameReport in_game_report(const Json& body) {
  InGameReport report;
  report.fps = static_cast<std::uint32_t>(non_negative_integer(body, "fps").value_or(0));
  report.heap_used_mb = non_negative_integer(body, "heapUsedMb").value_or(0);
  report.heap_max_mb = non_negative_integer(body, "heapMaxMb").value_or(0);
  // Without a usable pingMs the report keeps its own default ping.
  if (auto ping = signed_integer(body, "pingMs")) report.ping_ms = static_cast<std::int32_t>(*ping);
  // A server that is absent or not a string becomes "".
  report.server = body_string(body, "server").value_or("");
  return report;
}

HttpAnswer route_client_media(const RouteRequest&) { return snapshot_answer(media_bridge::get_media_state()); }

HttpAnswer route_client_media_cover(const RouteRequest& request) {
  auto cover = media_bridge::get_media_cover(query_value(request.target.query, "id"));
  // No cover gives 204 with an empty body.
  if (!cover) return {204, "", "application/octet-stream", {}};
  // The pair's first member is the body and its second the content type, matching the field order
  // of the 204 answer.
  return {200, std::move(cover->first), std::move(cover->second), {}};
}

HttpAnswer route_client_media_control(const RouteRequest& request) {
  // A body without an action asks for "toggle"; a failed control becomes a 404 with the bridge's
  // error text.
  auto controlled = media_bridge::control_media(body_string(request.body, "action").value_or("toggle"));
  if (!controlled) return failure_answer(404, controlled.error());
  return snapshot_answer(*controlled);
}

// Always answers 200; malformed fields only fall back to defaults.
HttpAnswer route_client_telemetry(const RouteRequest& request) {
  InGameReport report = in_game_report(request.body);
  telemetry::record_in_game_telemetry(report.fps, report.heap_used_mb, report.heap_max_mb, report.ping_ms,
                                      report.server);
  return respond_json(200, {{"success", true}});
}

HttpAnswer route_presence_discord(const RouteRequest& request) {
  std::string name = trimmed_text(request.body, "username");
  // An empty or missing username is refused with 500 and the activity is left unchanged.
  if (name.empty()) return failure_answer(500, "Discord RPC aktif değil.");
  request.shared.rpc.set_activity(name, trimmed_text(request.body, "details"));
  return respond_json(200, {{"success", true}});
}

}  // namespace server_api
