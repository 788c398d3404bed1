/*
 * Reads and writes the custom instance list so that the locked pack's canonical entry is always
 * first and appears only once. Any stored entry whose trimmed uuid matches that entry is dropped.
 * Instance ids and folders are tested against the pack's names. A missing, unreadable or non-array
 * file reads as an empty list before the entry is added.
 */
#include "core/config_instances.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/text.h"
#include "core/config.h"
#include "core/config_store_file.h"

namespace config {

namespace {

constexpr std::string_view kLockedPackUuid = "zarno-pack-default";

Json locked_pack_entry() {
  return Json{{"id", kDefaultGameVersion},
              {"type", "Sodium"},
              {"name", "Zarno Pack"},
              {"banner", "assets/versions/1.png"},
              {"uuid", kLockedPackUuid},
              {"locked", true},
              {"desc",
               "Özel Zarno Edition (zarno-26.2) sürümü. ModMenü, mods klasörü ve kaynak paketi müdahalesine "
               "kapalıdır."}};
}

// Only an object whose string uuid equals the locked uuid after trimming claims the pack; a
// non-object, a missing uuid or a non-string uuid never does.
bool claims_locked_pack(const Json& entry) {
  if (!entry.is_object()) return false;
  auto uuid = entry.find("uuid");
  return uuid != entry.end() && uuid->is_string() && text::trim(uuid->get_ref<const std::string&>()) == kLockedPackUuid;
}

}  // namespace

std::vector<Json> enforce_locked_zarno_pack_list(std::vector<Json> instances) {
  // Removing every claimant first means a list that holds the entry twice, or a hand-edited copy
  // of it, still ends with exactly one canonical entry at the front.
  std::erase_if(instances, claims_locked_pack);
  instances.insert(instances.begin(), locked_pack_entry());
  return instances;
}

Json get_custom_instances() {
  std::vector<Json> stored;
  if (auto text = store::read_text(instances_file_path())) {
    if (auto parsed = json_io::parse_lenient(*text); parsed && parsed->is_array()) {
      stored = parsed->get<std::vector<Json>>();
    }
  }
  return Json(enforce_locked_zarno_pack_list(std::move(stored)));
}

Status save_custom_instances(const std::vector<Json>& instances) {
  Json list(enforce_locked_zarno_pack_list(instances));
  return store::write_text(instances_file_path(), json_io::pretty(list), false);
}

bool is_protected_zarno_instance(std::string_view instance_id) {
  // The id is trimmed and lowercased before matching. "My_TexturePack" contains "texturepack" and
  // "Default" equals "default", so both are protected, while "default-2" passes neither test. A
  // blank id is never protected.
  std::string id = text::to_lower_ascii(text::trim(instance_id));
  if (id.empty()) return false;
  for (std::string_view part : {"zarno-pack-default", "zarno_pack_default", "texturepack"}) {
    if (id.find(part) != std::string::npos) return true;
  }
  constexpr std::array<std::string_view, 4> kExactNames = {"zarno pack", "zarno_pack", "zarnopack", "default"};
  return std::find(kExactNames.begin(), kExactNames.end(), id) != kExactNames.end();
}

bool is_protected_instance_folder(std::string_view instance_id) {
  return is_protected_zarno_instance(normalize_instance_id(instance_id));
}

}  // namespace config
