// What the database routes return, also to their in-process callers: an HTTP status and a JSON value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "server_api/route_table.h"

namespace server_api {

struct JsonAnswer {
  std::uint16_t status = 200;
  Json value;
};

// {"success": false, "message": message}
inline JsonAnswer json_failure(std::uint16_t status, const std::string& message) {
  return {status, {{"success", false}, {"message", message}}};
}

// The text, or JSON null.
inline Json text_or_null(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

inline HttpAnswer respond_json(const JsonAnswer& answer) { return respond_json(answer.status, answer.value); }

}  // namespace server_api
