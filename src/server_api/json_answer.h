// Helpers for the routes that answer with a status and a JSON value (JsonAnswer).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "server_api/route_table.h"

namespace server_api {

// {"success": false, "message": message}
inline JsonAnswer json_failure(std::uint16_t status, const std::string& message) {
  return {status, {{"success", false}, {"message", message}}};
}

// The text, or JSON null.
inline Json text_or_null(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

inline HttpAnswer respond_json(const JsonAnswer& answer) { return respond_json(answer.status, answer.value); }

}  // namespace server_api
