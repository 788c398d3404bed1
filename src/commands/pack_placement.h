// Putting a modpack into the data root all at once or not at all. A plain zip modpack and a Modrinth
// modpack each plan what they bring (files waiting in the install's private work folder, and folders);
// one piece of code checks the whole plan against the data root and then moves it into place, putting
// back what was there when a move fails midway. Also the private work folders of downloads and installs
// under the data root's shared scratch folders.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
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
// stands, in the data root or among the plan's own entries, or when a link of the data root on the way
// leads to no folder. The user's own links and mounts in the data root are followed like a plain
// download's; a file or link where a file goes is replaced, never followed, and a file that has to
// cross to another file system is copied beside its place first. A move failing midway takes back every
// change already made, last first: the replaced files wait in a private folder beside their place and
// return, new files and folders go. What the data root held before a refusal or a failure stays as it
// was; a replaced file that cannot return is kept where it waits, and the answer and the debug log say
// where. One placement at a time in the whole launcher (place_file too), so none takes back another's.
Status place_pack(const std::vector<PackEntry>& plan, const fs::path& data_root);

// Moves one file to target (its folder existing), replacing a file or link there, never following one;
// across file systems by way of a copy beside target. Waits for any placement under way.
Status place_file(const fs::path& file, const fs::path& target);

// A new private folder (prefix + random) of this request under the shared scratch folder, which is
// created when missing. The first request of this run to use the shared folder removes the private
// folders an earlier run left there (one killed midway); a private folder that cannot be made leaves
// no shared folder it created.
Result<fs::path> enter_scratch(const fs::path& scratch, std::string_view prefix);
// Removes the request's own folder, and the shared scratch folder once no request of this run uses it.
void leave_scratch(const fs::path& own, const fs::path& scratch);

// Stands in for every rename the placements make: a non-zero answer fails that move without making it.
using MoveHook = std::function<std::error_code(const fs::path& from, const fs::path& to)>;
void set_move_hook_for_tests(MoveHook hook);

}  // namespace commands
