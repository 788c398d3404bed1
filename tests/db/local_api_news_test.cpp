/*
 * Fills a news table with twelve rows, starts the embedded server on it, and checks over HTTP that
 * /api/news returns only the ten newest rows, newest first. The rows come back under the keys
 * title, desc and date, and a NULL description becomes an empty string. Dropping the table
 * afterwards turns the same request into a 500 that carries the shared database failure text.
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
TEST(LocalApiNews, TheTenNewestRowsNewestFirst) {
  testkit::LauncherDatabase launcher;
  const testkit::ScopedDatabase& db = launcher.db;
  db.run("CREATE TABLE news (id INT AUTO_INCREMENT PRIMARY KEY, title VARCHAR(255), description TEXT, "
         "date_string VARCHAR(64))");
  for (int i = 1; i <= 12; ++i) {
    // Row 11 gets a SQL NULL rather than a quoted string, so the route's handling of a missing
    // description is tested.
    std::string description = i == 11 ? "NULL" : "'Açıklama " + std::to_string(i) + "'";
    db.run("INSERT INTO news (title, description, date_string) VALUES ('Haber " + std::to_string(i) + "', " +
           description + ", '" + std::to_string(i) + ".12.2026')");
  }
  auto port = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                                   [](WindowAction) {}, make_running_game_slot());
  ASSERT_TRUE(port);
  httplib::Client client("127.0.0.1", port->api);
  auto answer = client.Get("/api/news");
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  Json body = Json::parse(answer->body);
  EXPECT_EQ(body["success"], true);
  // Twelve rows with a cap of ten leave ids 12 down to 3, so index 9 must be "Haber 3" and rows 1
  // and 2 are not returned.
  ASSERT_EQ(body["news"].size(), 10u);
  EXPECT_EQ(body["news"][0], (Json{{"title", "Haber 12"}, {"desc", "Açıklama 12"}, {"date", "12.12.2026"}}));
  EXPECT_EQ(body["news"][1], (Json{{"title", "Haber 11"}, {"desc", ""}, {"date", "11.12.2026"}}));
  EXPECT_EQ(body["news"][9]["title"], "Haber 3");

  db.run("DROP TABLE news");
  auto failed = client.Get("/api/news");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  Json failure = Json::parse(failed->body);
  EXPECT_EQ(failure["success"], false);
  EXPECT_EQ(failure["message"], server_api::kDatabaseFailureText);
}

}  // namespace
