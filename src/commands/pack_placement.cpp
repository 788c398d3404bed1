#include "commands/pack_placement.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/text.h"
#include "core/debug_log.h"
#include "platform/file_system.h"

namespace commands {

namespace {

enum class PlacedKind { file, folder };

struct PlacedTarget {
  PlacedKind kind;
  const fs::path* source;  // a file's, in the plan
};

// Every path the plan touches, each once, parents before what lies in them (a path sorts before its
// extensions).
using PackLayout = std::map<std::string, PlacedTarget>;

// What stands at a path of the data root, seen without following a link.
enum class Standing { nothing, folder, link, other };

// A private folder beside the targets of one folder of the data root, on the same file system as they
// are: for the files a move replaces, or for the copies of files that come from another file system.
enum class BesideKind { replaced, copies };

// One change made to the data root, to be taken back.
struct PackChange {
  enum class Kind { folder, file, beside } kind;
  fs::path place;                 // as the data root reaches it, through the user's links
  std::string path;               // a folder's or file's, relative to the data root
  std::optional<fs::path> aside;  // what stood where the file went, waiting beside it
  BesideKind beside = BesideKind::replaced;
};

// The changes of one placement, and its private folders by the folder they serve and their kind.
struct Placement {
  fs::path data_root;
  std::vector<PackChange> done;
  std::map<std::pair<fs::path, BesideKind>, fs::path> beside;
};

std::mutex& placement_mutex() {
  static std::mutex mutex;
  return mutex;
}

MoveHook& move_hook() {
  static MoveHook hook;
  return hook;
}

std::error_code move_entry(const fs::path& from, const fs::path& to) {
  if (const MoveHook& hook = move_hook()) {
    if (std::error_code injected = hook(from, to)) return injected;
  }
  std::error_code ec;
  fs::rename(from, to, ec);  // a link at either end is moved or replaced itself, never what it names
  return ec;
}

using BesideFolder = std::function<Result<fs::path>()>;

// Moves source to target; across file systems the file is copied into a private folder beside target
// first and renamed from there, so target never holds half a file.
Status bring_file(const fs::path& source, const fs::path& target, const BesideFolder& copies) {
  std::error_code ec = move_entry(source, target);
  if (ec != std::errc::cross_device_link) return ec ? Status(fail(failure_text::system_text(ec))) : ok_status();
  auto folder = copies();
  if (!folder) return folder.take_error();
  const fs::path copy = *folder / target.filename();
  ec.clear();
  fs::copy_file(source, copy, ec);
  if (!ec) ec = move_entry(copy, target);
  if (!ec) return ok_status();
  std::error_code ignored;
  fs::remove(copy, ignored);
  return fail(failure_text::system_text(ec));
}

std::string shown(std::string_view path) { return text::to_valid_utf8(path); }

Status add_to_layout(PackLayout& layout, const std::string& path, PlacedTarget target) {
  auto [placed, inserted] = layout.try_emplace(path, target);
  if (inserted) return ok_status();
  if (placed->second.kind != target.kind) {
    return fail("Modpaket aynı yere hem dosya hem klasör koymak istiyor: " + shown(path));
  }
  if (target.kind == PlacedKind::file) placed->second = target;  // the later one wins
  return ok_status();
}

// The plan as paths of plain names joined by "/", with the folders each file needs.
Result<PackLayout> layout_of(const std::vector<PackEntry>& plan, const fs::path& data_root) {
  PackLayout layout;
  for (const PackEntry& entry : plan) {
    if (auto joined = files::safe_join(data_root, entry.path); !joined) return joined.take_error();
    std::string path;
    for (const std::string& part : text::split(entry.path, '/')) {
      if (part.empty()) continue;
      if (!path.empty()) {
        Status added = add_to_layout(layout, path, {PlacedKind::folder, nullptr});
        if (!added) return added.take_error();
        path += '/';
      }
      path += part;
    }
    PlacedTarget target{entry.source ? PlacedKind::file : PlacedKind::folder, entry.source ? &*entry.source : nullptr};
    if (Status added = add_to_layout(layout, path, target); !added) return added.take_error();
  }
  return layout;
}

Result<Standing> standing_at(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  if (status.type() == fs::file_type::not_found) return Standing::nothing;
  if (ec) return fail(failure_text::system_text(ec));
  if (fs::is_symlink(status)) return Standing::link;
  if (fs::is_directory(status)) return Standing::folder;
  return Standing::other;
}

// What stands where the plan puts something, when it may stay or be replaced; else the refusal. A link
// where a folder goes is the user's own (a pack brings none) and is followed when it leads to a folder.
Result<Standing> check_target(const fs::path& data_root, const std::string& path, PlacedKind kind) {
  auto standing = standing_at(data_root / path);
  if (!standing) return fail(shown(path) + ": " + standing.error());
  std::error_code ec;
  if (kind == PlacedKind::folder && *standing == Standing::link && !fs::is_directory(data_root / path, ec)) {
    return fail("Modpaketin yolunda bir bağlantı (link) var, içine dosya konamaz: " + shown(path));
  }
  if (kind == PlacedKind::folder && *standing == Standing::other) {
    return fail("Modpaket bir dosyanın yerine klasör açamaz: " + shown(path));
  }
  if (kind == PlacedKind::file && *standing == Standing::folder) {
    return fail("Modpaket dosyası bir klasörün yerine yazılamaz: " + shown(path));
  }
  return standing;
}

std::string move_failure(const std::string& path, const std::string& reason) {
  return "Modpaket dosyası yerine konamadı (" + shown(path) + "): " + reason;
}

// The placement's private folder of that kind beside the entries of folder, made on first need.
Result<fs::path> beside_folder(Placement& placement, const fs::path& folder, BesideKind kind) {
  auto found = placement.beside.find({folder, kind});
  if (found != placement.beside.end()) return found->second;
  auto made = platform::make_private_dir(folder, kind == BesideKind::replaced ? ".zarno-eski-" : ".zarno-yeni-");
  if (!made) return made;
  placement.done.push_back({PackChange::Kind::beside, *made, {}, std::nullopt, kind});
  placement.beside.emplace(std::make_pair(folder, kind), *made);
  return made;
}

// Puts one file of the plan in place; what stood there waits beside it.
Status put_file(Placement& placement, const std::string& path, const fs::path& source, Standing standing) {
  const fs::path destination = placement.data_root / path;
  const fs::path folder = destination.parent_path();
  std::optional<fs::path> aside;
  if (standing != Standing::nothing) {
    auto replaced = beside_folder(placement, folder, BesideKind::replaced);
    if (!replaced) return fail(move_failure(path, replaced.error()));
    aside = *replaced / destination.filename();
    if (std::error_code ec = move_entry(destination, *aside)) {
      return fail(move_failure(path, failure_text::system_text(ec)));
    }
  }
  placement.done.push_back({PackChange::Kind::file, destination, path, aside});
  auto copies = [&] { return beside_folder(placement, folder, BesideKind::copies); };
  Status brought = bring_file(source, destination, copies);
  if (!brought) return fail(move_failure(path, brought.error()));
  return ok_status();
}

// Carries the layout out in order, every change noted as soon as it is made. Each target is checked
// again right before it changes, as the user may have changed the data root since the first check.
Status apply_layout(const PackLayout& layout, Placement& placement) {
  for (const auto& [path, target] : layout) {
    auto standing = check_target(placement.data_root, path, target.kind);
    if (!standing) return standing.take_error();
    if (target.kind == PlacedKind::file) {
      if (Status put = put_file(placement, path, *target.source, *standing); !put) return put;
      continue;
    }
    const fs::path destination = placement.data_root / path;
    std::error_code ec;
    if (fs::create_directory(destination, ec)) {
      placement.done.push_back({PackChange::Kind::folder, destination, path, std::nullopt});
    }
    if (ec) return fail(move_failure(path, failure_text::system_text(ec)));
  }
  return ok_status();
}

// Takes one change back; the text for the answer when the earlier state could not be put back. A
// replaced file that cannot return stays where it waits, and its private folder with it.
std::optional<std::string> take_back(const PackChange& change) {
  std::error_code ec;
  switch (change.kind) {
    case PackChange::Kind::folder:
      // Only while empty: what something else has written into it meanwhile stays.
      if (fs::is_directory(fs::symlink_status(change.place, ec))) fs::remove(change.place, ec);
      return std::nullopt;
    case PackChange::Kind::beside:
      if (change.beside == BesideKind::copies) {
        fs::remove_all(change.place, ec);
      } else {
        fs::remove(change.place, ec);  // only when every replaced file has returned
      }
      return std::nullopt;
    case PackChange::Kind::file:
      break;
  }
  if (change.aside) {
    ec = move_entry(*change.aside, change.place);
    if (!ec) return std::nullopt;
    debug_log::error("[Modpack] Could not put back " + change.place.string() + " (" + failure_text::technical(ec) +
                     "); the earlier file is kept at " + change.aside->string());
    return shown(change.path) + " (" + failure_text::system_text(ec) +
           "; eski dosya şurada saklandı: " + shown(change.aside->string()) + ")";
  }
  // The file this placement brought, in its folder as reached; a link there now is never followed.
  auto removed = platform::remove_file_beneath(change.place.parent_path(), change.place.filename());
  if (removed && *removed != platform::Removal::refused) return std::nullopt;
  return shown(change.path);
}

// Takes every change back, last first; the paths whose earlier state could not be put back.
std::vector<std::string> take_back_all(const std::vector<PackChange>& done) {
  std::vector<std::string> left;
  for (auto change = done.rbegin(); change != done.rend(); ++change) {
    if (auto kept = take_back(*change)) left.push_back(std::move(*kept));
  }
  return left;
}

// Checks the layout against the data root, then carries it out or takes back what was done, while no
// other placement runs.
Status place_layout(const PackLayout& layout, Placement& placement) {
  std::lock_guard lock(placement_mutex());
  for (const auto& [path, target] : layout) {
    auto standing = check_target(placement.data_root, path, target.kind);
    if (!standing) return standing.take_error();
  }
  Status applied = apply_layout(layout, placement);
  if (applied) return applied;
  std::vector<std::string> left = take_back_all(placement.done);
  if (left.empty()) return applied;
  std::string listed;
  for (const std::string& path : left) listed += (listed.empty() ? "" : ", ") + path;
  return fail(applied.error() + "; önceki hali geri konulamadı: " + listed);
}

// After a whole placement: the replaced files and the private folders go.
void remove_beside_folders(const Placement& placement) {
  for (const auto& [key, folder] : placement.beside) {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
}

// The private folders of requests of this run under each shared scratch folder.
struct ScratchUsers {
  std::mutex mutex;
  std::map<fs::path, int> count;
};

ScratchUsers& scratch_users() {
  static ScratchUsers users;
  return users;
}

// The private folders an earlier run of the launcher left under scratch (killed midway); only one
// launcher runs at a time, so none of them is in use.
void remove_left_over(const fs::path& scratch, std::string_view prefix) {
  std::vector<fs::path> left;
  std::error_code ec;
  for (fs::directory_iterator it(scratch, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (it->path().filename().string().starts_with(prefix) && it->is_directory(type_ec) && !it->is_symlink(type_ec)) {
      left.push_back(it->path());
    }
  }
  for (const fs::path& folder : left) fs::remove_all(folder, ec);
}

}  // namespace

Status add_folder_tree(std::vector<PackEntry>& plan, const fs::path& folder, std::string_view prefix) {
  const std::size_t first = plan.size();
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (!fs::is_directory(status) && !fs::is_regular_file(status)) continue;
    std::string path = it->path().lexically_relative(folder).generic_string();
    if (!prefix.empty()) path = std::string(prefix) + "/" + path;
    std::optional<fs::path> source;
    if (fs::is_regular_file(status)) source = it->path();
    plan.push_back({std::move(path), std::move(source)});
  }
  if (ec) return fail(failure_text::system_text(ec));
  std::sort(plan.begin() + static_cast<std::ptrdiff_t>(first), plan.end(),
            [](const PackEntry& a, const PackEntry& b) { return a.path < b.path; });
  return ok_status();
}

Status place_pack(const std::vector<PackEntry>& plan, const fs::path& data_root) {
  auto layout = layout_of(plan, data_root);
  if (!layout) return layout.take_error();
  Placement placement{data_root, {}, {}};
  Status placed = place_layout(*layout, placement);
  if (placed) remove_beside_folders(placement);  // the replaced files, no longer anyone's
  return placed;
}

Status place_file(const fs::path& file, const fs::path& target) {
  std::lock_guard lock(placement_mutex());
  std::optional<fs::path> copies;
  Status brought = bring_file(file, target, [&]() -> Result<fs::path> {
    auto made = platform::make_private_dir(target.parent_path(), ".zarno-yeni-");
    if (made) copies = *made;
    return made;
  });
  std::error_code ec;
  if (copies) fs::remove_all(*copies, ec);
  return brought;
}

Result<fs::path> enter_scratch(const fs::path& scratch, std::string_view prefix) {
  ScratchUsers& users = scratch_users();
  std::lock_guard lock(users.mutex);
  const bool first = users.count[scratch] == 0;
  if (first) remove_left_over(scratch, prefix);
  std::error_code ec;
  fs::create_directories(scratch, ec);
  Result<fs::path> own =
      ec ? Result<fs::path>(fail(failure_text::system_text(ec))) : platform::make_private_dir(scratch, prefix);
  if (own) {
    ++users.count[scratch];
  } else if (first) {
    users.count.erase(scratch);
    fs::remove(scratch, ec);  // only when empty
  }
  return own;
}

void leave_scratch(const fs::path& own, const fs::path& scratch) {
  std::error_code ec;
  fs::remove_all(own, ec);
  ScratchUsers& users = scratch_users();
  std::lock_guard lock(users.mutex);
  if (--users.count[scratch] > 0) return;
  users.count.erase(scratch);
  fs::remove(scratch, ec);  // only when empty
}

void set_move_hook_for_tests(MoveHook hook) { move_hook() = std::move(hook); }

}  // namespace commands
