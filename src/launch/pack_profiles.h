// Fabric loader choice and the version profiles of modded launches: "fabric-loader-<loader>-<game>"
// and the network edition's "zarno-<game>", both under <data root>/versions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace pack {

namespace fs = std::filesystem;

// The loader used when the meta service cannot be asked; also the edition's loader once its profile exists.
inline constexpr std::string_view kDefaultEditionLoader = "0.20.1";
std::string_view default_fabric_loader(std::string_view game_version);

// Loader for a game version: cached answer, the Fabric meta service, its mirror, else the default
// (which is not cached, so the next launch asks again). Never fails.
std::string resolve_fabric_loader_for_mc(std::string_view game_version);

// The newest loader of an installed "fabric-loader-<loader>-<game version>" profile.
std::optional<std::string> find_local_fabric_loader(const fs::path& data_root, std::string_view game_version);

// The loader's version profile from the meta service, else from its mirror.
Result<nlohmann::json> fetch_fabric_profile_json(std::string_view game_version, std::string_view loader_version);

// Writes (or refreshes the flags of) the Fabric profile; returns its version id.
Result<std::string> ensure_fabric_profile(const fs::path& data_root, std::string_view game_version,
                                          std::string_view loader_version);

// Adds each flag once to profile.arguments.jvm after removing the text items that start with a prefix.
void apply_jvm_flags_to_profile(nlohmann::json& profile, std::span<const std::string> flags,
                                std::span<const std::string_view> remove_prefixes);

bool has_valid_zarno_profile(const fs::path& data_root, std::string_view game_version);

// Writes the edition profile "zarno-<game version>" with the locked pack's JVM flags; mods load from
// core_dir. runtime_java_major is the Java that will run the game: compact object headers need 25+.
Result<std::string> ensure_zarno_version_profile(const fs::path& data_root, std::string_view game_version,
                                                 std::string_view loader_version, const fs::path& core_dir,
                                                 std::optional<std::uint32_t> runtime_java_major);

}  // namespace pack
