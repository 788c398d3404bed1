/*
 * Keeps version lists per project and an update table behind one mutex, and answers them through
 * handlers on its own FakeServer. serve_files puts each file on a download path before the stored
 * listing JSON names that path. The handlers read the stored state under the lock when requests
 * arrive, so publishing may go on while the server runs.
 */
#include "fakes/modrinth_fake.h"

#include "common/digest.h"
#include "common/network_config.h"

namespace fakes {
namespace {

std::string listing_path(const std::string& slug) { return "/v2/project/" + slug + "/version"; }

}  // namespace

ModrinthFake::ModrinthFake() { serve_updates(); }

void ModrinthFake::route(UrlRewrite& rewrite) const {
  rewrite.add(std::string(network_config::modrinth_api_base()), server_);
  rewrite.add(std::string(network_config::modrinth_cdn_base()), server_);
}

std::string ModrinthFake::download_url(const std::string& slug, const std::string& name) {
  return std::string(network_config::modrinth_cdn_base()) + "/data/" + slug + "/" + name;
}

// The "files" of a version, each served from the download host.
Json ModrinthFake::serve_files(const std::string& slug, std::vector<ModrinthFile> files) {
  Json listed = Json::array();
  for (ModrinthFile& file : files) {
    // A file without a name is still served, under "unnamed.jar"; the listing's url points there
    // while "filename" is left out.
    const std::string served_name = file.filename.empty() ? "unnamed.jar" : file.filename;
    // The entry reads file.bytes for its size and default hashes before the route below moves the
    // bytes away, so these two steps cannot swap.
    Json entry = {{"url", download_url(slug, served_name)},
                  {"primary", file.primary},
                  {"size", file.bytes.size()},
                  {"hashes",
                   {{"sha512", file.sha512.value_or(digest::sha512_hex(file.bytes))},
                    {"sha1", file.sha1.value_or(digest::sha1_hex(file.bytes))}}}};
    if (!file.filename.empty()) entry["filename"] = file.filename;
    listed.push_back(std::move(entry));
    server_.on_get("/data/" + slug + "/" + served_name, Reply::bytes(std::move(file.bytes), "application/java-archive"));
  }
  return listed;
}

void ModrinthFake::publish(const std::string& slug, const std::string& game_version, std::vector<ModrinthFile> files) {
  Json listed = serve_files(slug, std::move(files));
  {
    std::lock_guard lock(mutex_);
    // Each publish replaces that game version's whole list with one version whose id is
    // slug-game_version.
    versions_[slug][game_version] = Json::array({{{"id", slug + "-" + game_version}, {"files", listed}}});
  }
  serve_listing(slug);
}

void ModrinthFake::publish(const std::string& slug, const std::string& game_version, std::string filename,
                           std::string bytes) {
  publish(slug, game_version, {ModrinthFile{std::move(filename), std::move(bytes), true, std::nullopt}});
}

void ModrinthFake::answer(const std::string& slug, Reply reply) { server_.on_get(listing_path(slug), std::move(reply)); }

// The query names the game versions and loaders as JSON arrays, as Modrinth expects them.
void ModrinthFake::serve_listing(const std::string& slug) {
  server_.on_get(listing_path(slug), [this, slug](const RecordedRequest& request) {
    std::optional<Json> wanted = json_io::parse_lenient(request.param("game_versions").value_or(""));
    std::optional<Json> loaders = json_io::parse_lenient(request.param("loaders").value_or(""));
    // Anything but a game_versions array holding exactly one string, with loaders exactly
    // ["fabric"], answers 400, and that includes a missing or unparsable parameter; for example
    // game_versions=["X"]&loaders=["fabric"] looks up version X.
    if (!wanted || !wanted->is_array() || wanted->size() != 1 || !(*wanted)[0].is_string() ||
        loaders != Json::array({"fabric"})) {
      return Reply::json({{"error", "invalid_input"}}, 400);
    }
    std::lock_guard lock(mutex_);
    const auto& by_version = versions_[slug];
    auto found = by_version.find((*wanted)[0].get<std::string>());
    // A game version that was never published answers an empty array rather than an error.
    return Reply::json(found == by_version.end() ? Json::array() : found->second);
  });
}

void ModrinthFake::publish_update(const std::string& installed_sha1, const std::string& slug,
                                  const std::string& version_number, std::vector<ModrinthFile> files) {
  Json version = {{"id", slug + "-" + version_number},
                  {"project_id", slug},
                  {"name", slug + " " + version_number},
                  {"version_number", version_number},
                  {"files", serve_files(slug, std::move(files))}};
  {
    std::lock_guard lock(mutex_);
    updates_[installed_sha1] = std::move(version);
  }
}

// Answers the requested SHA-1 digests it knows; Modrinth leaves the others out.
void ModrinthFake::serve_updates() {
  server_.on_post("/v2/version_files/update", [this](const RecordedRequest& request) {
    Json body = request.json();
    // The body must be an object with algorithm "sha1" and an array "hashes"; anything else
    // answers 400.
    if (!body.is_object() || body.value("algorithm", "") != "sha1" || !body.contains("hashes") ||
        !body["hashes"].is_array()) {
      return Reply::json({{"error", "invalid_input"}}, 400);
    }
    Json found = Json::object();
    std::lock_guard lock(mutex_);
    for (const Json& hash : body["hashes"]) {
      // Non-string and unknown entries are skipped; a digest asked for twice yields one key.
      auto update = hash.is_string() ? updates_.find(hash.get<std::string>()) : updates_.end();
      if (update != updates_.end()) found[update->first] = update->second;
    }
    return Reply::json(found);
  });
}

std::vector<Json> ModrinthFake::update_lookups() const {
  std::vector<Json> bodies;
  // Every recorded update request is listed in order, rejected ones included; a body that is not
  // JSON shows up as null.
  for (const RecordedRequest& request : server_.requests_to("/v2/version_files/update")) bodies.push_back(request.json());
  return bodies;
}

std::size_t ModrinthFake::listing_requests(const std::string& slug) const {
  return server_.count(listing_path(slug));
}

std::size_t ModrinthFake::download_requests() const {
  std::size_t count = 0;
  // Any request under /data/ counts, whatever its slug, method or answer, including paths that
  // matched no file.
  for (const RecordedRequest& request : server_.requests()) count += request.path.starts_with("/data/") ? 1 : 0;
  return count;
}

}  // namespace fakes
