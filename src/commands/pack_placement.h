// Putting a modpack into the data root all at once or not at all. A plain zip modpack and a Modrinth
// modpack each plan what they bring (files waiting in the install's private work folder, and folders);
// one piece of code checks the whole plan against the data root and then moves it into place, putting
// back what was there when a move fails midway. Also the private work folders of downloads and installs
// under the data root's shared scratch folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace commands {

namespace fs = std::filesystem;

// One file or folder a pack puts into the data root.
struct PackEntry {
  std::string path;                // relative to the data root, "/"-separated
  std::optional<fs::path> source;  // the file waiting in the work folder; none for a folder
};

// Adds every file and folder below folder, in the order of their paths, as prefix/<relative path> (the
// relative path alone when prefix is empty); links and other special files are passed over.
Status add_folder_tree(std::vector<PackEntry>& plan, const fs::path& folder, std::string_view prefix);

// Moves the plan's files into the data root and creates its folders (parents first); a later file of
// the same path takes the place of an earlier one. Refused with the entry named, before anything
// moves, when a path is not safe or a file would go where a folder stands or a folder where a file
// stands, in the data root or among the plan's own entries, or when a link of the data root lies on the
// way; a file or link where a file goes is replaced, never followed. A move failing midway takes back
// every change already made, last first: the replaced files wait in a private folder under work and
// return, new files and folders go. What the data root held before a refusal or a failure stays as it was.
Status place_pack(const std::vector<PackEntry>& plan, const fs::path& data_root, const fs::path& work);

// A new private folder (prefix + random) of this request under the shared scratch folder, which is
// created when missing.
Result<fs::path> enter_scratch(const fs::path& scratch, std::string_view prefix);
// Removes the request's own folder, and the shared scratch folder when no other request is using it.
void leave_scratch(const fs::path& own, const fs::path& scratch);

}  // namespace commands
