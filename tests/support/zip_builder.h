// Writes small zip archives (natives jars, packs) for the tests.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

// Entries in order: name and content; a name ending in "/" is a folder entry.
void write_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace testkit
