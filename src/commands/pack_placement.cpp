#include "commands/pack_placement.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/text.h"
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

// One change made to the data root, to be taken back.
struct PackChange {
  std::string path;
  PlacedKind kind;                // a folder created, or a file moved in
  std::optional<fs::path> aside;  // what stood where the file went, kept in the work folder
};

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

// What stands where the plan puts something, when it may stay or be replaced; else the refusal.
Result<Standing> check_target(const fs::path& data_root, const std::string& path, PlacedKind kind) {
  auto standing = standing_at(data_root / path);
  if (!standing) return fail(shown(path) + ": " + standing.error());
  if (kind == PlacedKind::folder && *standing == Standing::link) {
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

std::string move_failure(const std::string& path, const std::error_code& ec) {
  return "Modpaket dosyası yerine konamadı (" + shown(path) + "): " + failure_text::system_text(ec);
}

// Carries the layout out in order, every change noted in done as soon as it is made. Each target is
// checked again right before it changes, as the data root may have changed since the first check.
Status apply_layout(const PackLayout& layout, const fs::path& data_root, const fs::path& aside_folder,
                    std::vector<PackChange>& done) {
  for (const auto& [path, target] : layout) {
    auto standing = check_target(data_root, path, target.kind);
    if (!standing) return standing.take_error();
    const fs::path destination = data_root / path;
    std::error_code ec;
    if (target.kind == PlacedKind::folder) {
      if (fs::create_directory(destination, ec)) done.push_back({path, PlacedKind::folder, std::nullopt});
      if (ec) return fail(move_failure(path, ec));
      continue;
    }
    std::optional<fs::path> aside;
    if (*standing != Standing::nothing) {
      aside = aside_folder / std::to_string(done.size());
      fs::rename(destination, *aside, ec);  // a link goes aside itself, never what it names
      if (ec) return fail(move_failure(path, ec));
    }
    done.push_back({path, PlacedKind::file, aside});
    fs::rename(*target.source, destination, ec);
    if (ec) return fail(move_failure(path, ec));
  }
  return ok_status();
}

// Takes the changes back, last first; the paths whose earlier state could not be put back. A folder
// something else has written into meanwhile stays.
std::vector<std::string> take_back(const std::vector<PackChange>& done, const fs::path& data_root) {
  std::vector<std::string> left;
  for (auto change = done.rbegin(); change != done.rend(); ++change) {
    const fs::path destination = data_root / change->path;
    std::error_code ec;
    if (change->kind == PlacedKind::folder) {
      fs::remove(destination, ec);
    } else if (change->aside) {
      fs::rename(*change->aside, destination, ec);
      if (ec) left.push_back(shown(change->path) + " (" + failure_text::system_text(ec) + ")");
    } else {
      auto removed = platform::remove_file_beneath(data_root, change->path);
      if (!removed || *removed == platform::Removal::refused) left.push_back(shown(change->path));
    }
  }
  return left;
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

Status place_pack(const std::vector<PackEntry>& plan, const fs::path& data_root, const fs::path& work) {
  auto layout = layout_of(plan, data_root);
  if (!layout) return layout.take_error();
  for (const auto& [path, target] : *layout) {
    if (auto standing = check_target(data_root, path, target.kind); !standing) return standing.take_error();
  }
  auto aside_folder = platform::make_private_dir(work, "aside-");
  if (!aside_folder) return aside_folder.take_error();
  std::vector<PackChange> done;
  Status applied = apply_layout(*layout, data_root, *aside_folder, done);
  if (applied) return applied;
  std::vector<std::string> left = take_back(done, data_root);
  if (left.empty()) return applied;
  std::string listed;
  for (const std::string& path : left) listed += (listed.empty() ? "" : ", ") + path;
  return fail(applied.error() + "; önceki hali geri konulamadı: " + listed);
}

Result<fs::path> enter_scratch(const fs::path& scratch, std::string_view prefix) {
  // Another request leaving the shared folder may remove it between its creation and ours: then again.
  for (int attempt = 1;; ++attempt) {
    std::error_code ec;
    fs::create_directories(scratch, ec);
    if (ec) return fail(failure_text::system_text(ec));
    auto own = platform::make_private_dir(scratch, prefix);
    if (own || attempt == 3 || fs::is_directory(scratch, ec)) return own;
  }
}

void leave_scratch(const fs::path& own, const fs::path& scratch) {
  std::error_code ec;
  fs::remove_all(own, ec);
  fs::remove(scratch, ec);  // only when no other request is using it
}

}  // namespace commands
