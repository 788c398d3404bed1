// The custom instance list (instances.json) and the network's locked pack.
#pragma once

#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace config {

// The game version of the network's pack, for requests that name none.
inline constexpr std::string_view kDefaultGameVersion = "26.2";
// The instance a request means when it names none.
inline constexpr std::string_view kDefaultInstanceId = "default";

// The stored list with the locked pack entry first; never writes.
Json get_custom_instances();
// Writes the page's list with the locked pack entry put back in front.
Status save_custom_instances(const std::vector<Json>& instances);
// Drops every entry claiming the locked pack's uuid and puts the canonical entry first.
std::vector<Json> enforce_locked_zarno_pack_list(std::vector<Json> instances);
// Whether an instance id names the network's sealed pack.
bool is_protected_zarno_instance(std::string_view instance_id);
// Whether the folder an instance id leads to (instance_dir) is the sealed pack's: the test on the
// normalised id the folder is named after, so "26.2:Sodium:zarno:pack:default" is refused too.
bool is_protected_instance_folder(std::string_view instance_id);

}  // namespace config
