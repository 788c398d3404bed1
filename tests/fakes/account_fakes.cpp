/*
 * Each fake adds its FakeServer to the shared UrlRewrite under the real origin or origins, so the
 * launcher's requests to them land on the fake, and then installs default routes. Tests can later
 * add or replace routes on the public `server`.
 */
#include "fakes/account_fakes.h"

#include "common/network_config.h"

namespace fakes {

FakeAuthService::FakeAuthService(UrlRewrite& rewrite, const std::string& origin) {
  rewrite.add(origin, server);
  // This default ticket holds until answer() is called, because registering the same method and
  // path again replaces the earlier route.
  answer(Reply::json({{"success", true}, {"ticket", "tkt-123.abc_DEF"}}));
}

void FakeAuthService::answer(Reply reply) { server.on_post("/api/launch-ticket", std::move(reply)); }

FakeMojang::FakeMojang(UrlRewrite& rewrite) {
  rewrite.add(std::string(network_config::mojang_api_base()), server);
  rewrite.add(std::string(network_config::mojang_session_base()), server);
  // The wildcard catches every name that has not been added. add_player's exact paths win, because
  // exact matches are looked up before wildcard prefixes.
  server.on_get("/users/profiles/minecraft/*", Reply::json({{"errorMessage", "not found"}}, 404));
}

void FakeMojang::add_player(const std::string& name, const std::string& id, const std::string& value,
                            const std::string& signature) {
  // The name lookup yields the id, and the session lookup by that id returns one "textures"
  // property carrying the given value and signature.
  server.on_get("/users/profiles/minecraft/" + name, Reply::json({{"id", id}, {"name", name}}));
  server.on_get("/session/minecraft/profile/" + id,
                Reply::json({{"id", id},
                             {"name", name},
                             {"properties", Json::array({{{"name", "textures"},
                                                          {"value", value},
                                                          {"signature", signature}}})}}));
}

FakeMineSkin::FakeMineSkin(UrlRewrite& rewrite) {
  rewrite.add(std::string(network_config::mineskin_api_base()), server);
  server.on_post("/generate/upload", [](const RecordedRequest& request) {
    const UploadedFile* file = request.file("file");
    // A multipart upload without a part named "file" gets a 400.
    if (!file) return Reply::json({{"error", "no file"}}, 400);
    const std::size_t size = file->content.size();
    // A 1234-byte upload, for example, answers "mineskin-value-1234" and
    // "mineskin-signature-1234", so tests can predict the textures from the file size alone.
    return Reply::json({{"data", {{"texture", {{"value", value_for(size)}, {"signature", signature_for(size)}}}}}});
  });
}

}  // namespace fakes
