/*
 * Starts the embedded server against a throwaway launcher database and checks the music list route
 * over HTTP. The table is created before the server starts, and rows are added or the table is
 * dropped while the server runs, so each GET sees the current data. It checks three states in
 * turn: only an inactive track, two active tracks, and a dropped table. The expected bodies show
 * that the same track list is returned under both "music" and "musics".
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include "server_api/db_helpers.h"
#include "server_api/embedded_server.h"
#include "support/local_api_db.h"
#include "support/test_support.h"

namespace {

// The launcher pool is built once per process from DB_*: the test's database rebuilds it, and drops it
// again at the end, so the next test never finds a pool pointing at a dropped database.
TEST(LocalApiMusic, ListsActiveTracksNewestFirstAndReportsAFailedQuery) {
  testkit::LauncherDatabase launcher;
  const testkit::ScopedDatabase& db = launcher.db;
  db.run("CREATE TABLE launcher_music (id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY, title VARCHAR(255), "
         "artist VARCHAR(255) NULL, url VARCHAR(1024), is_active TINYINT(1) NOT NULL DEFAULT 1)");
  // Port 0 leaves the choice of port to the system; the callbacks do nothing, and the returned
  // optional holds the ports actually bound, of which only api is used.
  auto port = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                                   [](WindowAction) {}, make_running_game_slot());
  ASSERT_TRUE(port);
  httplib::Client client("127.0.0.1", port->api);

  db.run("INSERT INTO launcher_music (title, artist, url, is_active) VALUES ('Eski', 'Biri', 'https://y/1', 0)");
  auto inactive_only = client.Get("/api/music/list");
  ASSERT_TRUE(inactive_only);
  // Compared as raw text, so both the compact form and the key order of the serialized object are
  // part of what is checked.
  EXPECT_EQ(inactive_only->body, R"({"music":[],"musics":[],"success":true})");

  db.run("INSERT INTO launcher_music (title, artist, url) VALUES ('Şarkı', 'Sanatçı', 'https://y/2'), "
         "('Sessiz', NULL, 'https://y/3')");
  auto listed = client.Get("/api/music/list");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  // Id 3 comes before id 2, so the newest row is first, and the NULL artist of the third row comes
  // back as an empty string rather than null.
  const Json tracks = {{{"id", 3}, {"title", "Sessiz"}, {"artist", ""}, {"url", "https://y/3"}},
                       {{"id", 2}, {"title", "Şarkı"}, {"artist", "Sanatçı"}, {"url", "https://y/2"}}};
  EXPECT_EQ(Json::parse(listed->body), (Json{{"success", true}, {"musics", tracks}, {"music", tracks}}));

  db.run("DROP TABLE launcher_music");
  auto failed = client.Get("/api/music/list");
  ASSERT_TRUE(failed);
  // A failed query still answers 200, with success false and an empty list, whereas the news route
  // answers 500.
  EXPECT_EQ(failed->status, 200);
  Json failure = Json::parse(failed->body);
  EXPECT_EQ(failure["success"], false);
  EXPECT_EQ(failure["musics"], Json::array());
  EXPECT_EQ(failure["error"], server_api::kDatabaseFailureText) << failed->body;
}

}  // namespace
