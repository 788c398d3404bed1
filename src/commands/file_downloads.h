// Files put into the data root's shared folders: downloads from an address (mods, packs, modpacks),
// files the user drops on the page, and Modrinth modpacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace commands {

namespace fs = std::filesystem;

// "download-file": {"success": true, "path"} or {"success": false, "error"}.
// Every type but a plain zip modpack ("modpack", any http(s) address) only from Modrinth over https;
// a 2xx answer only.
Json handle_download_file(const std::string& url, const std::string& filename, const std::string& type);

// "install-custom-file": copies a local .jar into "mods" or .zip into "resourcepacks".
// {"success": true, "type", "filename"} or {"success": false, "message"}.
Json handle_install_custom_file(const std::string& path);

// Installs a Modrinth modpack (.mrpack) into the data root: every file of its index that the client
// needs is fetched from the first of its Modrinth https addresses that serves it whole and matching its
// sha512 (else sha1); then "overrides" and "client-overrides" are copied, in that order. Files and
// overrides may only land in mods, resourcepacks, shaderpacks, config or options.txt. Nothing is
// installed unless every file arrived and matched and the whole pack fits the data root (place_pack):
// a refused or failed install leaves the data root as it was.
Status install_modrinth_pack(const fs::path& pack_file, const fs::path& data_root);

}  // namespace commands
