// The network's resource pack: a local cache refreshed from the web site, repaired into a clean zip and
// stored scrambled so that only the network's core mod reads it; and the switches that keep the game's own
// resource pack lists free of it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "launch/pack_client.h"

namespace pack {

namespace fs = std::filesystem;

inline constexpr std::string_view kPackCacheFileName = "morvadi_pack.bin";
inline constexpr std::string_view kPackInfoFileName = "morvadi_pack_info.json";
inline constexpr std::string_view kActivePackName = "morvadi_pack_active.zip";

// "content-length" and "etag" of the check request; unknown when absent or not visible ASCII.
struct PackCheck {
  std::optional<std::string> content_length;
  std::optional<std::string> etag;
};

struct PackRefresh {
  enum class Action { keep, download, conditional_download };
  Action action = Action::keep;
  std::string if_none_match;  // for conditional_download: the ETag stored with the cache
};

// Whether the cached pack is refreshed. info: the information file as read (nullopt: missing or not JSON).
// An ETag without a length asks the server with a conditional GET instead of keeping the cache for ever.
PackRefresh decide_pack_refresh(bool cache_exists, const std::optional<Json>& info, const PackCheck& check);

// Brings <data root>/zarno-cache/morvadi_pack.bin up to date (ZARNO_LOCAL_PACK names a local zip to use
// instead). The cache file's path when there is one; an error only when the cache cannot be written.
Result<std::optional<fs::path>> sync_zarno_pack_cache(const fs::path& data_root, const StatusReporter& status);

// XOR with the pack key repeated; applying it twice gives the input back.
std::string scramble_buffer(std::string_view bytes);

// Rebuilds the archive from its central directory (no comment, no junk, no data descriptors, no
// encryption flags); a copy of the input when the input is not a sound archive.
std::string sanitize_and_fix_zip(std::string_view bytes);

// Deletes the unscrambled pack and takes it out of the folder's options.txt pack lists.
void disable_resource_pack(const fs::path& folder);

// Empties the folder's resourcepacks and leaves only the vanilla pack enabled.
void enforce_no_resource_packs(const fs::path& folder);

// The JSON array of pack names without the active pack, compact; the input unchanged when it is no
// array of texts.
std::string remove_pack_from_json_array(std::string_view array_text);

}  // namespace pack
