/*
 * Reads and fetches game metadata: the version manifest, single version files and asset indexes,
 * and it keeps one shared HTTP client. The read_* functions map JSON nodes onto the structs of
 * mojang.h through json_record's required and optional field helpers. parse_asset_index first
 * tries LeanIndexReader, a SAX reader that builds the index without a JSON tree, and falls back to
 * the strict reader whenever the lean pass declines the text, so errors always come from the
 * strict reader. ensure_version_json keeps a local version file that still parses. Otherwise it
 * fetches the manifest, finds the id and downloads that file, checking its SHA-1 when the manifest
 * gives one.
 */
#include "game/mojang.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "common/digest.h"
#include "common/failure_text.h"
#include "common/files.h"
#include "common/json_record.h"
#include "common/network_config.h"
#include "game/version_json.h"
#include "platform/atomic_write.h"

namespace mojang {

namespace {

using namespace json_record;

namespace fs = std::filesystem;

// Both release and snapshot are required text fields.
LatestVersions read_latest(const Node& node) {
  expect_object(node, "struct LatestVersions");
  return {required_field(node, "release", read_text), required_field(node, "snapshot", read_text)};
}

// sha1 is optional. When it is absent, download_version_json writes the file without a digest
// check.
ManifestVersion read_manifest_version(const Node& node) {
  expect_object(node, "struct ManifestVersion");
  return {required_field(node, "id", read_text), required_field(node, "type", read_text),
          required_field(node, "url", read_text), required_field(node, "releaseTime", read_text),
          optional_field(node, "sha1", read_text)};
}

VersionManifestV2 read_manifest(const Node& node) {
  expect_object(node, "struct VersionManifestV2");
  // Each element of versions is read with read_manifest_version through read_list.
  return {required_field(node, "latest", read_latest),
          required_field(node, "versions", [](const Node& n) { return read_list(n, read_manifest_version); })};
}

AssetObject read_asset_object(const Node& node) {
  expect_object(node, "struct AssetObject");
  return {required_field(node, "hash", read_text), required_field(node, "size", read_whole<std::uint64_t>)};
}

// A missing objects member leaves the list empty. The two flags stay nullopt when they are absent.
AssetIndexFile read_index(const Node& node) {
  expect_object(node, "struct AssetIndexFile");
  AssetIndexFile index;
  if (auto objects = optional_field(node, "objects", [](const Node& n) { return read_entries(n, read_asset_object); })) {
    index.objects = std::move(*objects);
  }
  index.is_virtual = optional_field(node, "virtual", read_flag);
  index.map_to_resources = optional_field(node, "map_to_resources", read_flag);
  return index;
}

// Reads an asset index of the usual shape straight into its list, without a JSON tree: an index holds
// thousands of objects and a tree costs several allocations each. Anything else (another member, a
// duplicate, a wrong type, bad JSON) stops the reading, and the strict reader decides and names the fault.
class LeanIndexReader final : public nlohmann::json_sax<Json> {
 public:
  // null is accepted only as the value of a top-level member, which then stays unset (objects:
  // null leaves the list empty). A null anywhere else stops the lean pass.
  bool null() override {
    if (level_ != Level::Top || member_ == Member::None) return false;
    member_ = Member::None;
    return true;
  }
  // A flag is accepted only at top level for virtual or map_to_resources, so "virtual": true sets
  // is_virtual.
  bool boolean(bool value) override {
    if (level_ != Level::Top || (member_ != Member::Virtual && member_ != Member::MapToResources)) return false;
    (member_ == Member::Virtual ? index_.is_virtual : index_.map_to_resources) = value;
    member_ = Member::None;
    return true;
  }
  // The JSON library reports non-negative integers through number_unsigned, so only a negative
  // number reaches this method, and it is refused.
  bool number_integer(number_integer_t) override { return false; }
  // Only size, inside an asset object, may be a number.
  bool number_unsigned(number_unsigned_t value) override {
    if (level_ != Level::Object || member_ != Member::Size) return false;
    size_ = value;
    member_ = Member::None;
    return true;
  }
  bool number_float(number_float_t, const string_t&) override { return false; }
  // Only hash, inside an asset object, may be a string. A string for a top-level member declines
  // the lean pass.
  bool string(string_t& value) override {
    if (level_ != Level::Object || member_ != Member::Hash) return false;
    hash_ = std::move(value);
    member_ = Member::None;
    return true;
  }
  bool binary(binary_t&) override { return false; }
  // Allowed nesting: the document holds the top object, its objects member holds the Objects
  // level, and each entry there is one asset Object. An object anywhere else, such as the value of
  // "hash", is refused.
  bool start_object(std::size_t) override {
    if (level_ == Level::Document) return enter(Level::Top);
    if (level_ == Level::Top && member_ == Member::Objects) return enter(Level::Objects);
    if (level_ == Level::Objects) return enter(Level::Object);
    return false;
  }
  // At the Objects level, keys are asset names and are only stored; take finds any name given
  // twice. Elsewhere each known member may appear once per object, tracked by one bit in seen_.
  bool key(string_t& name) override {
    if (level_ == Level::Objects) {
      name_ = std::move(name);
      return true;
    }
    const Member member = level_ == Level::Top ? top_member(name) : object_member(name);
    if (member == Member::None || (seen_ & bit(member))) return false;
    seen_ |= bit(member);
    member_ = member;
    return true;
  }
  // An asset object must have both hash and size before it is stored, and the top object's seen
  // bits come back. Closing Objects returns to Top. Closing the top object marks the document
  // Done.
  bool end_object() override {
    switch (level_) {
      case Level::Object:
        if (!(seen_ & bit(Member::Hash)) || !(seen_ & bit(Member::Size))) return false;
        index_.objects.emplace_back(std::move(name_), AssetObject{std::move(hash_), size_});
        seen_ = top_seen_;
        level_ = Level::Objects;
        return true;
      case Level::Objects:
        level_ = Level::Top;
        member_ = Member::None;
        return true;
      default:
        level_ = Level::Done;
        return true;
    }
  }
  // Arrays never occur in an index of the usual shape.
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  // The index in key order, or nothing when the text is not of the usual shape.
  std::optional<AssetIndexFile> take() {
    // Done is reached only when the top object has closed without any callback refusing.
    if (level_ != Level::Done) return std::nullopt;
    auto& objects = index_.objects;
    // Sorting by name gives key order and brings equal names together, so one adjacent_find finds
    // any name given twice. For example, b, a, b sorts to a, b, b and the last pair matches.
    std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto twice = std::adjacent_find(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.first == b.first; });
    // A duplicate name declines the lean result and leaves the strict reader to decide.
    if (twice != objects.end()) return std::nullopt;
    return std::move(index_);
  }

 private:
  // Document until the top object opens, then Top, Objects (inside objects), Object (inside one
  // asset) and Done once the top object closes.
  enum class Level { Document, Top, Objects, Object, Done };
  enum class Member { None, Objects, Virtual, MapToResources, Hash, Size };

  // One bit per Member value. None is refused before bit is called, so its bit is never set.
  static unsigned bit(Member member) { return 1u << static_cast<unsigned>(member); }
  static Member top_member(const std::string& name) {
    if (name == "objects") return Member::Objects;
    if (name == "virtual") return Member::Virtual;
    if (name == "map_to_resources") return Member::MapToResources;
    return Member::None;
  }
  static Member object_member(const std::string& name) {
    if (name == "hash") return Member::Hash;
    if (name == "size") return Member::Size;
    return Member::None;
  }
  // Entering an asset object saves the top object's seen bits in top_seen_ and starts a fresh set
  // for hash and size.
  bool enter(Level level) {
    if (level == Level::Object) {
      top_seen_ = seen_;
      seen_ = 0;
    }
    level_ = level;
    member_ = Member::None;
    return true;
  }

  AssetIndexFile index_;
  Level level_ = Level::Document;
  Member member_ = Member::None;
  unsigned seen_ = 0;      // members read in the object being read
  unsigned top_seen_ = 0;  // the top object's, kept while an asset object is read
  // Name, hash and size of the asset object being read, kept until its end_object stores them.
  std::string name_;
  std::string hash_;
  std::uint64_t size_ = 0;
};

// Guards game_files_client, which build_http_client fills on its first success.
std::mutex client_mutex;
std::optional<http::Client> game_files_client;

}  // namespace

// Linear search that returns the first entry with a matching id, or nullptr.
const ManifestVersion* VersionManifestV2::find(std::string_view id) const {
  for (const ManifestVersion& v : versions) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

// After the first success the cached client is handed out by value. A failed build is not cached,
// so a later call tries again.
Result<http::Client> build_http_client() {
  std::lock_guard lock(client_mutex);
  if (game_files_client) return *game_files_client;
  http::ClientSettings settings;
  settings.user_agent = network_config::user_agent();
  settings.connect_timeout = std::chrono::seconds(6);
  settings.total_timeout = std::chrono::seconds(60);
  settings.idle_timeout = std::chrono::seconds(60);
  settings.max_idle_connections = 16;
  settings.tcp_no_delay = true;
  auto built = http::build_client(settings);
  if (!built) return fail("HTTP istemcisi başlatılamadı: " + built.error());
  game_files_client = *built;
  return *built;
}

Result<VersionManifestV2> parse_version_manifest(std::string_view text) { return read_document(text, read_manifest); }

Result<AssetIndexFile> parse_asset_index(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // skipped by the lean reader, refused by the strict one
  // Text with a byte-order mark goes straight to the strict reader, so that reader's refusal and
  // message stand.
  if (!text.starts_with(kByteOrderMark)) {
    LeanIndexReader lean;
    // The last argument is the JSON library's strict flag, which makes the parse fail when
    // anything follows the document.
    if (Json::sax_parse(text, &lean, Json::input_format_t::json, true)) {
      if (auto index = lean.take()) return std::move(*index);
    }
  }
  // Reached whenever the lean pass stopped early, found a duplicate name, or was skipped for the
  // byte-order mark.
  return read_document(text, read_index);
}

Result<VersionManifestV2> fetch_version_manifest(const http::Client& client) {
  // The manifest is downloaded on every call. Nothing here caches it.
  auto response = client.get(std::string(network_config::mojang_meta_base()) + "/mc/game/version_manifest_v2.json");
  if (!response) return fail("Mojang manifest indirilemedi: " + response.error());
  if (!response->success()) return fail("Mojang manifest HTTP hatası: " + response->status_text());
  auto manifest = parse_version_manifest(response->body);
  if (!manifest) return fail("Mojang manifest JSON hatası: " + manifest.error());
  return manifest;
}

Status download_version_json(const http::Client& client, const fs::path& root, const ManifestVersion& entry) {
  const std::string& id = entry.id;
  // The id is joined through safe_join, and any error from it is returned before a folder is
  // created.
  auto folder_path = files::safe_join(root / "versions", id);
  if (!folder_path) return fail("Sürüm klasörü oluşturulamadı: " + folder_path.error());
  const fs::path& folder = *folder_path;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("Sürüm klasörü oluşturulamadı: " + failure_text::system_text(ec));
  auto response = client.get(entry.url);
  if (!response) return fail(id + " JSON indirilemedi: " + response.error());
  if (!response->success()) return fail(id + " JSON HTTP hatası: " + response->status_text());
  // The digest check runs only when the manifest lists a non-empty sha1.
  if (entry.sha1 && !entry.sha1->empty()) {
    std::string computed = digest::sha1_hex(response->body);
    if (!digest::hex_equal(computed, *entry.sha1)) {
      return fail(id + " JSON SHA-1 uyuşmazlığı: beklenen " + *entry.sha1 + ", gelen " + computed);
    }
  }
  // Written through a temporary file so an interrupted write never leaves half a version file.
  auto written = files::write_atomic(folder / (id + ".json"), response->body, {.create_parents = false});
  if (!written) return fail(id + " JSON yazılamadı: " + written.error());
  return ok_status();
}

Status ensure_version_json(const http::Client& client, const fs::path& root, const std::string& id) {
  auto folder = files::safe_join(root / "versions", id);
  if (!folder) return folder.take_error();
  // A file that no longer reads (cut short, edited by hand) is fetched again instead of failing every launch.
  if (auto text = files::read_all(*folder / (id + ".json")); text && version::read_version_json(*text)) {
    return ok_status();
  }
  // The whole manifest is fetched each time a file is missing or does not parse.
  auto manifest = fetch_version_manifest(client);
  if (!manifest) return manifest.take_error();
  const ManifestVersion* entry = manifest->find(id);
  if (!entry) return fail("Minecraft sürümü bulunamadı: " + id);
  return download_version_json(client, root, *entry);
}

}  // namespace mojang
