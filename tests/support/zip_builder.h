// Writes small zip archives (natives jars, packs) for the tests.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

// Entries in order: name and content; a name ending in "/" is a folder entry. Entries named in
// symlinks are stored as Unix symbolic links whose target is their content.
void write_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
               const std::vector<std::string>& symlinks = {});

}  // namespace testkit
