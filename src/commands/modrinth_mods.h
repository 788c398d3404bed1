// Mods and packs from Modrinth: one download into an instance, the update lookup by file digest and
// applying the updates it found. Downloads come only from Modrinth's hosts over https.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace commands {

// https on Modrinth's CDN, API or web host followed by "/" (after trimming; byte-exact).
bool is_allowed_modrinth_url(std::string_view url);

// SHA-1 of the file in lower-case hex, streamed.
Result<std::string> sha1_file_hex(const std::filesystem::path& path);

Json handle_install_instance_mod(const std::string& instance_id, const std::string& url, const std::string& filename);

// {"checkedCount", "success", "updates": [ModUpdateEntry]}; one lookup for every enabled jar.
Json handle_check_mod_updates(const std::string& instance_id, const std::string& game_version,
                              const std::string& loader);

// Installs the entries "check-mod-updates" reported, each verified before it replaces anything.
Json handle_apply_mod_updates(const std::string& instance_id, const std::vector<Json>& updates);

// Shared with the instance assets: GETs an archive from Modrinth into memory; the body must be a
// zip archive, else not_archive_text is the error.
Result<std::string> download_modrinth_archive(const std::string& url, std::uint64_t timeout_secs,
                                              std::string_view not_archive_text);

// Writes the body to ".<name>.part" in the folder and renames it over <name>; only once the new
// file is in place is a switched-off copy "<name>.disabled" removed. Error: the system's text.
Status place_downloaded_file(const std::filesystem::path& folder, const std::string& name, std::string_view body);

}  // namespace commands
