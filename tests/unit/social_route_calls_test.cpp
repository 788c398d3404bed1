// The social channels' route calls (the route's answer, a failure, a route too slow), the friends
// list's roles and the favourite servers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/favorite_servers.h"
#include "commands/friends_list.h"
#include "commands/route_calls.h"
#include "common/network_config.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using server_api::JsonAnswer;

// The route calls wait a short time instead of eight seconds; a slow route answers only when released,
// long after its caller stopped waiting.
struct ShortTimeLimit {
  // The limit is set through a free function rather than on an object, so the destructor must hand
  // back nullopt; otherwise tests that run later would keep the 100 ms limit.
  ShortTimeLimit() { commands::set_route_time_limit_for_tests(100ms); }
  ~ShortTimeLimit() {
    // Slow routes are released before the limit is reset, so a call still blocked inside slow()
    // can return instead of waiting forever.
    release_slow_routes();
    commands::set_route_time_limit_for_tests(std::nullopt);
  }

  commands::RouteCall slow() const {
    // The lambda copies the shared_ptr, so State stays alive while a slow call is still waiting
    // after its ShortTimeLimit is gone.
    return [state = state_] {
      std::unique_lock lock(state->mutex);
      // The predicate guards against spurious wake-ups. Only release_slow_routes sets released.
      state->changed.wait(lock, [&] { return state->released; });
      return JsonAnswer{200, Json{{"success", true}}};
    };
  }

  void release_slow_routes() {
    // released is set under the mutex, so a waiter cannot test the predicate and go to sleep
    // between the set and the notify.
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
  };
  // Every RouteCall made by slow() shares this one State, so a single release frees them all.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(RouteCalls, AnswerFailureAndTimeOut) {
  ShortTimeLimit limit;
  const Json fallback{{"success", false}, {"messages", Json::array()}};

  // An answer passes unchanged whatever its status.
  const Json refused{{"success", false}, {"message", "Kullanıcı bulunamadı"}};
  EXPECT_EQ(commands::read_route([&] { return JsonAnswer{404, refused}; }, fallback), refused);
  EXPECT_EQ(commands::change_route([&] { return JsonAnswer{400, refused}; }), refused);

  // A route that fails unexpectedly answers as a server that could not be reached.
  auto failing = []() -> JsonAnswer { throw std::runtime_error("boom"); };
  // For a failure, read_route keeps the fields of an object fallback and adds message kUnreachable
  // to it.
  EXPECT_EQ(commands::read_route(failing, fallback),
            (Json{{"success", false}, {"messages", Json::array()}, {"message", server_api::kUnreachable}}));
  // An array fallback gets no message key and comes back as the same empty array.
  EXPECT_EQ(commands::read_route(failing, Json::array()), Json::array());
  // change_route takes no fallback and builds its own two-field failure object.
  EXPECT_EQ(commands::change_route(failing), (Json{{"success", false}, {"message", server_api::kUnreachable}}));

  // Too slow.
  auto started = std::chrono::steady_clock::now();
  // The caller gets kNoAnswer once the 100 ms limit passes, while the slow route keeps waiting for
  // its release.
  EXPECT_EQ(commands::read_route(limit.slow(), fallback)["message"], commands::kNoAnswer);
  EXPECT_EQ(commands::change_route(limit.slow()), (Json{{"success", false}, {"message", commands::kNoAnswer}}));
  // A single wait at the normal limit would already pass 5 s, so staying under it shows the test
  // limit was in force for both calls.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(FriendsList, RolesForNamedFriendsAndRequests) {
  std::vector<std::string> asked;
  auto role_of = [&](const std::string& name) {
    asked.push_back(name);
    return name == "Veli" ? std::string("Admin") : std::string("Oyuncu");
  };
  // Only object entries with a non-empty username (in friends) or fromUsername (in requests) get a
  // role. Empty names, other keys and non-objects pass through unchanged.
  Json answer = commands::with_friend_roles(Json::parse(R"({"success": true, "online": 2,
        "friends": [{"username": "Veli"}, {"username": ""}, {"nick": "x"}, "odd", {"username": "Ayşe"}],
        "requests": [{"fromUsername": "Can"}, {"username": "NotAsked"}]})"),
                                            role_of);
  // Lookups follow list order, friends before requests, one per named entry.
  EXPECT_EQ(asked, (std::vector<std::string>{"Veli", "Ayşe", "Can"}));
  EXPECT_EQ(answer, Json::parse(R"({"success": true, "online": 2,
      "friends": [{"username": "Veli", "role": "Admin"}, {"username": ""}, {"nick": "x"}, "odd",
                  {"username": "Ayşe", "role": "Oyuncu"}],
      "requests": [{"fromUsername": "Can", "role": "Oyuncu"}, {"username": "NotAsked"}]})"));
  // An answer that is not an object comes back as it is.
  EXPECT_EQ(commands::with_friend_roles(Json::array(), role_of), Json::array());

  // The route's own refusal reaches the page; nobody's role is asked.
  asked.clear();
  EXPECT_EQ(commands::handle_get_friends("   ", role_of),
            (Json{{"success", false}, {"message", "Geçersiz kullanıcı adı."}}));
  EXPECT_TRUE(asked.empty());
}

// extra is taken by value and its host is set or overwritten, so callers give only the other
// fields.
Json server(const char* host, Json extra = Json::object()) {
  extra["host"] = host;
  return extra;
}

TEST(FavoriteServers, Sanitising) {
  const std::vector<Json> defaults = commands::default_favorite_servers();
  // There is exactly one default: pinned, on port 25565, pointing at the configured game host.
  ASSERT_EQ(defaults.size(), 1u);
  EXPECT_EQ(defaults[0], (Json{{"id", "zarno-main"},
                               {"name", "Zarno Network"},
                               {"host", network_config::game_host()},
                               {"port", 25565},
                               {"pinned", true}}));
  EXPECT_EQ(commands::sanitize_favorite_servers({}), defaults);
  // A list with no usable entry falls back to the defaults, the same as an empty list. Unusable
  // entries here are a non-object, a blank host and a non-string host.
  EXPECT_EQ(commands::sanitize_favorite_servers({Json(3), server("  "), Json{{"host", 5}}}), defaults);

  std::vector<Json> page = {
      server("  Play.Example.org ", {{"id", " "}, {"name", "  "}, {"pinned", true}}),
      server("play.example.ORG", {{"port", 25565}, {"name", "duplicate"}}),
      server("mc.example.net", {{"port", "25566"}, {"id", "srv-3"}}),
      server("a.example", {{"port", 0}}),
      server("b.example", {{"port", 70000}}),
      server("c.example", {{"port", -1}}),
      server("d.example", {{"port", 25566.5}, {"pinned", "yes"}}),
      server("mc.example.net", {{"port", 25566}, {"name", std::string(60, 'n')}, {"id", std::string(50, 'i')}}),
  };
  std::vector<Json> records = commands::sanitize_favorite_servers(page);
  // Eight entries go in and seven come out. The second entry has the first's host apart from
  // letter case, and the first's port once that defaults to 25565, so it is dropped.
  ASSERT_EQ(records.size(), 7u);
  // The host is trimmed but keeps its letter case. The blank id is replaced by a generated one,
  // the blank name by the host, and the missing port by 25565.
  EXPECT_EQ(records[0], (Json{{"id", "srv-1"},
                              {"name", "Play.Example.org"},
                              {"host", "Play.Example.org"},
                              {"port", 25565},
                              {"pinned", true}}));
  EXPECT_EQ(records[1]["id"], "srv-3");
  // The port given as the string "25566" is not taken and falls back to 25565. The given id srv-3
  // is kept.
  EXPECT_EQ(records[1]["port"], 25565);
  // Generated ids never repeat one the list already holds ("srv-3" was given).
  std::vector<std::string> ids;
  for (const Json& record : records) ids.push_back(record["id"]);
  // The 50-character given id is kept but cut to 40 characters.
  EXPECT_EQ(ids,
            (std::vector<std::string>{"srv-1", "srv-3", "srv-4", "srv-5", "srv-6", "srv-7", std::string(40, 'i')}));
  // Ports 0, 70000, -1 and the fractional 25566.5 each fall back to 25565.
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(records[i]["port"], 25565) << records[i];
  // pinned must be a real boolean; the string "yes" gives false.
  EXPECT_EQ(records[5]["pinned"], false);
  // This mc.example.net entry is kept. Its port 25566 differs from the earlier entry's, which fell
  // back to 25565.
  EXPECT_EQ(records[6]["port"], 25566);
  // Names are cut to 48 characters.
  EXPECT_EQ(records[6]["name"], std::string(48, 'n'));

  // Characters, not bytes, are counted.
  std::string long_host;
  // Each ş is two bytes in UTF-8, so the host is 130 characters and 260 bytes.
  for (int i = 0; i < 130; ++i) long_host += "ş";
  Json cut = commands::sanitize_favorite_servers({server(long_host.c_str())})[0];
  // 240 bytes of ş are 120 characters, the host limit.
  EXPECT_EQ(cut["host"].get<std::string>().size(), 240u);
  // With no name given, the name copies the already cut host.
  EXPECT_EQ(cut["name"], cut["host"]);

  // Only the first 24 count: the 25th is dropped even when valid.
  std::vector<Json> many;
  for (int i = 1; i <= 30; ++i) many.push_back(server(("host" + std::to_string(i) + ".example").c_str()));
  many[2] = Json("not an object");
  records = commands::sanitize_favorite_servers(many);
  // One of the first 24 inputs is not an object, so 23 records remain. The last record is host24,
  // and its generated id is srv-23.
  ASSERT_EQ(records.size(), 23u);
  EXPECT_EQ(records.back()["host"], "host24.example");
  EXPECT_EQ(records.back()["id"], "srv-23");
}

TEST(FavoriteServers, ReadingAndSaving) {
  testkit::TempDir dir;
  fs::path root = dir / "data";
  const Json defaults{{"success", true}, {"servers", commands::default_favorite_servers()}};
  // With no file under root yet, the read answers the defaults.
  EXPECT_EQ(commands::handle_get_favorite_servers(root), defaults);

  Json saved = commands::handle_save_favorite_servers(root, {server("mc.example.net", {{"id", "mine"}})});
  EXPECT_EQ(saved, (Json{{"success", true},
                         {"servers",
                          {{{"id", "mine"},
                            {"name", "mc.example.net"},
                            {"host", "mc.example.net"},
                            {"port", 25565},
                            {"pinned", false}}}}}));
  // The file holds exactly the sanitised servers array, dumped with two-space indentation.
  EXPECT_EQ(testkit::read_file(root / "favorite_servers.json"), saved["servers"].dump(2));
  EXPECT_EQ(commands::handle_get_favorite_servers(root), saved);

  // Saving an empty list answers the defaults, and the next read agrees.
  EXPECT_EQ(commands::handle_save_favorite_servers(root, {}), defaults);
  EXPECT_EQ(commands::handle_get_favorite_servers(root), defaults);

  for (const std::string& damaged : {std::string(R"({"host": "x"})"), std::string("[{")}) {
    testkit::write_file(root / "favorite_servers.json", damaged);
    // A file holding a non-array, or text that is not valid JSON, reads as the defaults.
    EXPECT_EQ(commands::handle_get_favorite_servers(root), defaults);
    // The damaged file is left as it was on disk.
    EXPECT_EQ(testkit::read_file(root / "favorite_servers.json"), damaged);
  }

  Json forty = Json::array();
  for (int i = 1; i <= 40; ++i) forty.push_back(server(("h" + std::to_string(i)).c_str()));
  testkit::write_file(root / "favorite_servers.json", forty.dump());
  // A stored list is sanitised again on read, so forty stored entries come back as 24.
  EXPECT_EQ(commands::handle_get_favorite_servers(root)["servers"].size(), 24u);

  // A data root that cannot be made: the write's own error.
  testkit::write_file(dir / "file", "x");
  // A regular file sits where a directory must be made, so the save answers success false with an
  // error string instead of throwing.
  Json failed = commands::handle_save_favorite_servers(dir / "file" / "data", {});
  EXPECT_EQ(failed["success"], false);
  EXPECT_TRUE(failed["error"].is_string());
}

}  // namespace
