/*
 * Drives the app backend through its send and invoke channels the way the page does. The tests
 * check that each channel reads its arguments by the shared rules, that guarded channels need an
 * online session, that folder openings stay inside the data root, and that each call reaches the
 * command behind it. One test runs the generated page script under node to get the messages it
 * posts and feeds them to the backend; the others call handle_send and handle_invoke directly.
 * Tests combine a ScopedHome data root, a ChannelRecorder for window actions and presence
 * commands, a RecordingProgram for what xdg-open is asked to open, and NoDatabase so database
 * routes fail at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "commands/app_backend.h"
#include "commands/channels.h"
#include "commands/invoke_args.h"
#include "commands/session_guards.h"
#include "server_api/route_table.h"
#include "server_api/session_checks.h"
#include "core/assets.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "platform/process.h"
#include "support/recording_program.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using commands::AppBackend;
using commands::InvokeArgs;
using Argv = std::vector<std::string>;

// The messages the page's api (the script the build generated) posts for calls [method, ...arguments].
Json page_messages(const Json& calls) {
  // The calls go to the helper script as one JSON argument, the generated bridge script is named
  // through an environment variable, and the helper's standard output is parsed as the list of
  // messages.
  platform::SpawnOptions options;
  options.argv = {"node", (testkit::source_dir() / "tests/unit/page_api_calls.mjs").string(), calls.dump()};
  options.env_set = {{"ZARNO_BRIDGE_SCRIPT", (testkit::binary_dir() / "generated/page_channels/bridge_script.js").string()}};
  auto run = platform::run_captured(options, std::chrono::seconds(60));
  // A failed run records a test failure with stderr or the spawn error and yields no messages. The
  // caller's size check then fails instead of the parse crashing on bad output.
  if (!run || run->status.code != 0) {
    ADD_FAILURE() << (run ? run->err : run.error());
    return Json::array();
  }
  return Json::parse(run->out);
}

// Hands each posted message to the backend as the host does; an invoke's answer, null for a send.
std::vector<Json> deliver(const AppBackend& backend, const Json& messages) {
  std::vector<Json> answers;
  for (const Json& message : messages) {
    // Any message whose kind is not send is treated as an invoke, which carries args instead of a
    // payload.
    if (message["kind"] == "send") {
      backend.handle_send(message["channel"], message["payload"]);
      // A send has no answer, and a null keeps the answers aligned index by index with the calls.
      answers.emplace_back(nullptr);
    } else {
      answers.push_back(backend.handle_invoke(message["channel"], message["args"]));
    }
  }
  return answers;
}

// Collects what the backend's callbacks report: actions holds window actions, and presence holds
// the commands given to the presence sink. Presence commands arrive asynchronously, so changed
// wakes a test waiting for them, and every access holds mutex.
struct ChannelRecorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<WindowAction> actions;
  std::vector<RpcCmd> presence;
};

// Builds a backend whose presence sink and window action callback both append to recorder. The
// callback taking a channel name and a JSON value ignores its input.
AppBackend recording_backend(const std::shared_ptr<ChannelRecorder>& recorder) {
  // The recorder is captured by shared pointer, so it lives as long as any callback that may still
  // fire.
  auto rpc = DiscordRpcHandle::start_with_sink([recorder](const RpcCmd& command) {
    std::lock_guard lock(recorder->mutex);
    recorder->presence.push_back(command);
    recorder->changed.notify_all();
  });
  return AppBackend{rpc, [](const std::string&, const Json&) {},
                    [recorder](WindowAction action) {
                      std::lock_guard lock(recorder->mutex);
                      recorder->actions.push_back(action);
                    },
                    make_running_game_slot()};
}

// Writes the account store that the session guards read into the scoped data root.
void write_accounts(const testkit::ScopedHome& home, const Json& store) {
  testkit::write_file(home.data_root() / "saved-accounts.json", store.dump());
}

// Builds a store with one account that is both active and online: isOffline is exactly false and
// the token is non-blank text.
Json online_store(const std::string& name) {
  return Json{{"activeUsername", name}, {"accounts", {{{"username", name}, {"token", "t0k"}, {"isOffline", false}}}}};
}

// The launcher database refuses at once (port 1 on loopback): the routes answer from their inputs alone
// or with the database's failure.
struct NoDatabase {
  testkit::ScopedEnv host{"DB_HOST", "127.0.0.1"};
  testkit::ScopedEnv port{"DB_PORT", "1"};
  testkit::ScopedEnv ssl{"DB_SSL", "false"};
};

// The failure message that database routes return while NoDatabase is in effect.
constexpr const char* kNoDatabase = "MySQL bağlantısı başarısız.";

// What the page's generated methods post is what the commands read: each answer shows the command
// got the values the page passed.
TEST(PageChannels, TheCommandsReadWhatThePagesMethodsSend) {
  testkit::ScopedHome home;
  auto recorder = std::make_shared<ChannelRecorder>();
  auto backend = recording_backend(recorder);
  const fs::path instance = config::instance_dir("mine");
  testkit::write_file(instance / "mods" / "a.jar", "a");
  testkit::write_file(instance / "shaderpacks" / "s.zip", "s");
  // The two bytes in the temp folder are what clean-storage-cache reports as freed.
  testkit::write_file(home.data_root() / "temp" / "x.tmp", "12");
  write_accounts(home, online_store("Ali"));

  // Positional arguments as the page passes them, including a blank host with a port above 16 bits
  // and the text undefined as the kind.
  const Json calls = Json::parse(R"([
    ["toggleModState", "mine", "a.jar", false],
    ["getInstanceAssets", "mine", "shader"],
    ["toggleInstanceAsset", "mine", "shader", "s.zip", false],
    ["pingMcServer", "  ", 70000],
    ["cleanStorageCache", "undefined"],
    ["getInstalledMods", "mine"],
    ["setDiscordActivity", "Ali", "Menüde"],
    ["maximizeApp"]
  ])");
  std::vector<Json> answers = deliver(backend, page_messages(calls));
  ASSERT_EQ(answers.size(), calls.size());
  // The mod is renamed with .disabled, and shader assets are listed from shaderpacks.
  EXPECT_EQ(answers[0], (Json{{"success", true}, {"newFilename", "a.jar.disabled"}}));
  EXPECT_EQ(answers[1], Json({"s.zip"}));
  EXPECT_EQ(answers[2], (Json{{"success", true}, {"newFilename", "s.zip.disabled"}}));
  // 70000 - 65536 = 4464, so the port arrived as sent and was cut to 16 bits.
  EXPECT_EQ(answers[3]["port"], 4464);
  // The kind "undefined" is not leftovers, so the cache is cleaned and its 2 bytes are freed.
  EXPECT_EQ(answers[4]["kind"], "cache");
  EXPECT_EQ(answers[4]["freedBytes"], 2);
  // The mod list shows the name from the first call's toggle, so the calls reached the commands in
  // order.
  EXPECT_EQ(answers[5], Json({"a.jar.disabled"}));

  std::unique_lock lock(recorder->mutex);
  // Presence goes through the asynchronous sink, so the test waits up to ten seconds for the
  // single command.
  ASSERT_TRUE(recorder->changed.wait_for(lock, std::chrono::seconds(10), [&] { return recorder->presence.size() == 1; }));
  EXPECT_EQ(recorder->presence[0].username, "Ali");
  EXPECT_EQ(recorder->presence[0].state, "Menüde");
  // maximizeApp is a send, answered with null, and it reaches the window as ToggleMaximize.
  EXPECT_EQ(recorder->actions, std::vector<WindowAction>{WindowAction::ToggleMaximize});
}

TEST(PageChannels, ArgumentsAreReadByTheSharedRules) {
  struct Case {
    const char* name;
    Json args;
    std::function<Json(const InvokeArgs&)> read;
    Json expected;
  };
  // Yields the text absent when the reader finds no usable code.
  auto exit_code = [](const InvokeArgs& a) { return a.exit_code() ? Json(*a.exit_code()) : Json("absent"); };
  auto port = [](const InvokeArgs& a) { return Json(a.port()); };
  auto force = [](const InvokeArgs& a) { return Json(a.true_only("force")); };
  auto enable = [](const InvokeArgs& a) { return Json(a.false_only("enable")); };
  auto user = [](const InvokeArgs& a) { return Json(a.text("username", "fallback")); };
  // Exit codes keep their low 32 bits as a signed value: 3221225477 - 4294967296 = -1073741819,
  // and 4294967303 gives 7. A value past the signed 64-bit range, a fraction (even 1.0) or text
  // gives none. Ports keep their low 16 bits, so 70000 gives 4464 and the largest unsigned value
  // gives 65535. A negative, fractional, text or missing port falls back to 25565, but zero stays.
  // true_only is true only for JSON true, and false_only is false only for JSON false.
  const std::vector<Case> cases = {
      {"unsigned crash code", Json::parse(R"([{"exitCode": 3221225477}])"), exit_code, -1073741819},
      {"negative code", Json::parse(R"([{"exitCode": -5}])"), exit_code, -5},
      {"code above 32 bits", Json::parse(R"([{"exitCode": 4294967303}])"), exit_code, 7},
      {"code beyond 64 signed bits", Json::parse(R"([{"exitCode": 9223372036854775808}])"), exit_code, "absent"},
      {"fractional code", Json::parse(R"([{"exitCode": 1.0}])"), exit_code, "absent"},
      {"code as text", Json::parse(R"([{"exitCode": "1"}])"), exit_code, "absent"},
      {"port above 16 bits", Json::parse(R"([{"port": 70000}])"), port, 4464},
      {"negative port", Json::parse(R"([{"port": -1}])"), port, 25565},
      {"fractional port", Json::parse(R"([{"port": 25566.5}])"), port, 25565},
      {"port as text", Json::parse(R"([{"port": "25566"}])"), port, 25565},
      {"missing port", Json::parse(R"([{}])"), port, 25565},
      {"port zero", Json::parse(R"([{"port": 0}])"), port, 0},
      {"largest unsigned port", Json::parse(R"([{"port": 18446744073709551615}])"), port, 65535},
      {"force as text", Json::parse(R"([{"force": "true"}])"), force, false},
      {"force as one", Json::parse(R"([{"force": 1}])"), force, false},
      {"force true", Json::parse(R"([{"force": true}])"), force, true},
      {"enable missing", Json::parse(R"([{}])"), enable, true},
      {"enable as text false", Json::parse(R"([{"enable": "false"}])"), enable, true},
      {"enable zero", Json::parse(R"([{"enable": 0}])"), enable, true},
      {"enable false", Json::parse(R"([{"enable": false}])"), enable, false},
      {"text kept with blanks", Json::parse(R"([{"username": "  Ali "}])"), user, "  Ali "},
      {"text of a number", Json::parse(R"([{"username": 5}])"), user, "fallback"},
      {"first is not an object", Json::parse(R"(["username"])"), user, "fallback"},
      {"no arguments", Json::array(), user, "fallback"},
      {"arguments not a list", Json{{"username", "x"}}, user, "fallback"},
  };
  // Each reader gets its own InvokeArgs built from the case's raw arguments.
  for (const Case& c : cases) EXPECT_EQ(c.read(InvokeArgs(c.args)), c.expected) << c.name;

  InvokeArgs positional(Json::parse(R"(["inst", 7, false, "extra"])"));
  // Positions count from 1, so text_at(1) is "inst", and position 0 yields the default.
  EXPECT_EQ(positional.text_at(1, "default"), "inst");
  // Position 2 holds a number, so text_at gives the empty default.
  EXPECT_EQ(positional.text_at(2), "");
  // Position 3 holds JSON false, so false_only_at gives false; a position past the end gives true.
  EXPECT_FALSE(positional.false_only_at(3));
  EXPECT_TRUE(positional.false_only_at(9));
  EXPECT_EQ(positional.text_at(0, "none"), "none");
  // list_at returns the items of any type, while list gives an empty result when its key holds
  // text.
  EXPECT_EQ(InvokeArgs(Json::parse(R"([1, ["a", 2, "b"]])")).list_at(2), (std::vector<Json>{"a", 2, "b"}));
  EXPECT_TRUE(InvokeArgs(Json::parse(R"([{"list": "x"}])")).list("list").empty());
}

TEST(PageChannels, ReadArgumentsReachTheServingCommand) {
  testkit::ScopedHome home;
  auto backend = recording_backend(std::make_shared<ChannelRecorder>());
  // A blank host fails before any network work, and the answer names the port that was read.
  Json ping = backend.handle_invoke("ping-mc-server", Json::parse(R"([{"host": "  ", "port": 70000}])"));
  // The port comes back wrapped by the shared rule, and the blank host comes back empty.
  EXPECT_EQ(ping["port"], 4464);
  EXPECT_EQ(ping["host"], "");
  EXPECT_EQ(ping["online"], false);

  // The guarded routes need an active online account before they answer at all.
  write_accounts(home, online_store("Ali"));
  NoDatabase no_database;
  // A numeric category falls back to money. A blank username and force given as text still get an
  // answer.
  Json board = backend.handle_invoke("get-survival-leaderboards",
                                     Json::parse(R"([{"category": 3, "username": "   ", "force": "true"}])"));
  EXPECT_EQ(board["category"], "money") << board;
  // The text kills is mapped to player_kills, so the category is translated rather than passed
  // through.
  board = backend.handle_invoke("get-survival-leaderboards", Json::parse(R"([{"category": "kills", "username": " ali ", "force": true}])"));
  EXPECT_EQ(board["category"], "player_kills") << board;
  // The route's status is dropped; its JSON is the answer.
  Json profile = backend.handle_invoke("get-survival-profile", Json::parse(R"([{"username": " Ali"}])"));
  // The database is unreachable, so the profile reports dbConnected as false.
  EXPECT_EQ(profile["dbConnected"], false) << profile;
  EXPECT_EQ(backend.handle_invoke("get-server-stats", Json::parse(R"([{"username": "Ali"}])"))["dbConnected"], false);
}

TEST(SessionGuards, TheAccountStoreTest) {
  struct Case {
    const char* name;
    Json store;
    std::string user;
    bool online;
  };
  // Builds an account entry; a discarded value leaves isOffline out entirely.
  auto account = [](Json name, Json offline, Json token) {
    Json entry{{"username", name}, {"token", token}};
    if (!offline.is_discarded()) entry["isOffline"] = offline;
    return entry;
  };
  const Json missing = Json(Json::value_t::discarded);
  // Online requires a non-blank user that matches the active name, compared after trimming blanks
  // and folding only ASCII letter case. The first account of that name must have isOffline exactly
  // false and a non-blank text token. Entries whose name is not text or does not match are
  // skipped, and any other shape of store, name or flag reads as offline.
  const std::vector<Case> cases = {
      {"online active account", {{"activeUsername", "Ali"}, {"accounts", {account("Ali", false, "t")}}}, "Ali", true},
      {"blanks and letter case", {{"activeUsername", " ALI\t"}, {"accounts", {account("ali ", false, "t")}}}, " Ali ", true},
      {"non-ASCII letter case differs", {{"activeUsername", "İ"}, {"accounts", {account("İ", false, "t")}}}, "i", false},
      {"offline account", {{"activeUsername", "Ali"}, {"accounts", {account("Ali", true, "t")}}}, "Ali", false},
      {"missing isOffline", {{"activeUsername", "Ali"}, {"accounts", {account("Ali", missing, "t")}}}, "Ali", false},
      {"isOffline as text", {{"activeUsername", "Ali"}, {"accounts", {account("Ali", "false", "t")}}}, "Ali", false},
      {"blank token", {{"activeUsername", "Ali"}, {"accounts", {account("Ali", false, "  ")}}}, "Ali", false},
      {"token not text", {{"activeUsername", "Ali"}, {"accounts", {account("Ali", false, 5)}}}, "Ali", false},
      {"not the active user", {{"activeUsername", "Veli"}, {"accounts", {account("Ali", false, "t")}}}, "Ali", false},
      {"first entry of the name decides",
       {{"activeUsername", "Ali"}, {"accounts", {account("ALI", true, "t"), account("Ali", false, "t")}}}, "Ali", false},
      {"other names are skipped",
       {{"activeUsername", "Ali"}, {"accounts", {account(7, true, "t"), account("Veli", true, ""), account("Ali", false, "t")}}},
       "Ali", true},
      {"empty accounts", {{"activeUsername", "Ali"}, {"accounts", Json::array()}}, "Ali", false},
      {"active name is a number", {{"activeUsername", 5}, {"accounts", {account("5", false, "t")}}}, "5", false},
      {"no active name", {{"accounts", {account("Ali", false, "t")}}}, "Ali", false},
      {"blank user", {{"activeUsername", " "}, {"accounts", {account(" ", false, "t")}}}, " ", false},
      {"store not an object", Json::array(), "Ali", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(server_api::online_session_in_store(c.store, c.user), c.online) << c.name;
  }
}

TEST(SessionGuards, OfflineAnswersAddTheirFlagsToObjectsOnly) {
  // An object answer gets success false, offlineBlocked true and the guard's message, replacing
  // its own success and message while keeping its other keys.
  EXPECT_EQ(commands::offline_social_denied({{"friends", Json::array()}, {"success", true}, {"message", "x"}}),
            (Json{{"friends", Json::array()},
                  {"success", false},
                  {"offlineBlocked", true},
                  {"message", "Arkadaşlık sistemi çevrimdışı modda kullanılamaz."}}));
  EXPECT_EQ(commands::offline_profile_denied(Json::object())["message"],
            "Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.");
  // Answers that are not objects, such as a plain text or an array, come back unchanged.
  EXPECT_EQ(commands::offline_profile_denied("Oyuncu"), "Oyuncu");
  EXPECT_EQ(commands::offline_social_denied(Json::array()), Json::array());
}

// Every guarded channel with its arguments: the user name where the channel reads it.
Json guarded_args(const commands::ChannelGuard& guard, const std::string& user) {
  // TextFirst guards read the user as the first positional text. The others read username from an
  // object that also carries a friend name and a text for channels that use them.
  if (guard.user == commands::GuardedUser::TextFirst) return Json::array({user});
  return Json::array({{{"username", user}, {"friendUsername", "Veli"}, {"text", "selam"}}});
}

TEST(SessionGuards, EveryGuardedChannelAnswersOfflineWithoutReachingItsCommand) {
  testkit::ScopedHome home;
  auto backend = recording_backend(std::make_shared<ChannelRecorder>());
  std::vector<std::pair<std::string, commands::ChannelGuard>> guards;
  // Collects each invoke row of the generated table that has a guard, so every guarded row is
  // exercised below.
  for (const auto& [channel, row] : commands::channel_table().invokes) {
    if (row.guard) guards.emplace_back(channel, *row.guard);
  }
  // The friends, messages, presence and profile channels need an online session; no other does.
  std::set<std::string> guarded;
  for (const auto& [channel, guard] : guards) guarded.insert(channel);
  // Pins the guarded set, so a channel that gains or loses its guard fails here.
  EXPECT_EQ(guarded, (std::set<std::string>{
                         "get-friends", "get-blocked-users", "get-messages", "add-friend", "block-friend",
                         "remove-friend", "send-message", "respond-friend-request", "presence-ping", "invite-friend",
                         "set-friend-typing", "react-to-message", "get-quests", "claim-daily-reward",
                         "redeem-promo-code", "get-server-stats", "get-survival-profile",
                         "get-survival-leaderboards", "get-user-role"}));
  NoDatabase no_database;

  // One store has the active account without isOffline, and the other case has no store file at
  // all; both must read as offline.
  Json offline_store = online_store("Ali");
  offline_store["accounts"][0].erase("isOffline");
  for (const Json& store : {offline_store, Json(nullptr)}) {
    if (store.is_null()) {
      fs::remove(home.data_root() / "saved-accounts.json");
    } else {
      write_accounts(home, store);
    }
    for (const auto& [channel, guard] : guards) {
      // Without an online session, each guarded channel returns its guard's own offline answer,
      // without the command or the database being reached.
      EXPECT_EQ(backend.handle_invoke(channel, guarded_args(guard, "Ali")), guard.offline_answer()) << channel;
    }
  }
  // With no arguments the role channel still answers with the plain role text, and the leaderboard
  // answers with an empty entry list.
  EXPECT_EQ(backend.handle_invoke("get-user-role", Json::array()), "Oyuncu");
  EXPECT_EQ(backend.handle_invoke("get-survival-leaderboards", Json::parse(R"([{"category": "money"}])"))["entries"],
            Json::array());

  // Online: the same calls reach the server; a name that only differs in case and blanks still matches.
  write_accounts(home, online_store("Ali"));
  // With the online store, a name differing in case and surrounding blanks passes every guard, and
  // no answer carries offlineBlocked.
  for (const auto& [channel, guard] : guards) {
    Json answer = backend.handle_invoke(channel, guarded_args(guard, " aLI "));
    EXPECT_FALSE(answer.is_object() && answer.contains("offlineBlocked")) << channel << answer;
  }
  // A saved online account that is not the active one stays offline.
  Json other = online_store("Ali");
  // Ali's saved account is online, but Veli is the active user, so Ali's session does not count.
  other["activeUsername"] = "Veli";
  write_accounts(home, other);
  EXPECT_EQ(backend.handle_invoke("get-messages", Json::parse(R"([{"username": "Ali"}])"))["offlineBlocked"], true);
}

// The channels hand the page's inputs to the routes; what the routes answer from them alone shows it.
TEST(SocialChannels, TheRoutesAnswerFromThePagesInputs) {
  testkit::ScopedHome home;
  NoDatabase no_database;
  auto backend = recording_backend(std::make_shared<ChannelRecorder>());
  // With no arguments the shoutbox route still runs, reporting the database failure together with
  // an empty message list.
  EXPECT_EQ(backend.handle_invoke("get-shoutbox-messages", Json::array()),
            (Json{{"success", false}, {"message", kNoDatabase}, {"messages", Json::array()}}));
  // A name that is not text reaches the route as empty.
  EXPECT_EQ(backend.handle_invoke("send-shoutbox-message", Json::parse(R"([{"username": 1, "text": "hi", "x": 2}])")),
            (Json{{"success", false}, {"message", "Geçersiz parametreler."}}));
  // The shoutbox has no channel guard: the route's rule for the acting player holds all the same.
  const Json post = Json::parse(R"([{"username": "Ali", "text": "hi"}])");
  // No online account is saved yet, so the route refuses the acting player before it reaches the
  // database.
  EXPECT_EQ(backend.handle_invoke("send-shoutbox-message", post), (Json{{"success", false}, {"message", "Yetkisiz."}}));

  write_accounts(home, online_store("Ali"));
  // Once the account is saved and online, the same post gets as far as the database.
  EXPECT_EQ(backend.handle_invoke("send-shoutbox-message", post), (Json{{"success", false}, {"message", kNoDatabase}}));
  // The two names become the request's sender and receiver.
  EXPECT_EQ(backend.handle_invoke("add-friend", Json::parse(R"([{"username": "Ali", "friendUsername": "aLi"}])")),
            (Json{{"success", false}, {"message", "Kendine istek gönderemezsin."}}));
  // A different friend passes the name check and fails only at the database.
  EXPECT_EQ(backend.handle_invoke("add-friend", Json::parse(R"([{"username": "Ali", "friendUsername": "Veli"}])"))["message"],
            kNoDatabase);
  // The page's own object goes on whole.
  Json page_object = Json::parse(R"({"username": "Ali", "requestId": 4, "action": "accept"})");
  // requestId and action arrive inside the object, and accept passes the route's action check.
  EXPECT_EQ(backend.handle_invoke("respond-friend-request", Json::array({page_object}))["message"], kNoDatabase);
  page_object["action"] = "later";
  // An action the route does not know is refused before the database is reached.
  EXPECT_EQ(backend.handle_invoke("respond-friend-request", Json::array({page_object})),
            (Json{{"success", false}, {"message", "Geçersiz işlem."}}));
}

// A send channel with the payload the page would post, used by the table-driven cases.
struct OpenCase {
  const char* channel;
  Json payload;
};

TEST(SendChannels, WindowChannelsAndTheStatusLine) {
  auto recorder = std::make_shared<ChannelRecorder>();
  auto backend = recording_backend(recorder);
  // Each window channel maps to one WindowAction whatever its payload, and the recorder keeps them
  // in order.
  for (const char* channel : {"close-app", "minimize-app", "maximize-app", "drag-window", "open-devtools", "app-ready"}) {
    backend.handle_send(channel, Json{{"ignored", true}});
  }
  EXPECT_EQ(recorder->actions,
            (std::vector<WindowAction>{WindowAction::Close, WindowAction::Minimize, WindowAction::ToggleMaximize,
                                       WindowAction::StartDrag, WindowAction::OpenDevtools, WindowAction::AppReady}));

  // A blank username becomes absent and the details are trimmed into state, non-text details
  // become absent, and a payload that is not an object sends a command with neither field.
  backend.handle_send("set-discord-activity", Json{{"username", "  "}, {"details", " Menüde "}});
  backend.handle_send("set-discord-activity", Json{{"username", "Ali"}, {"details", 5}});
  backend.handle_send("set-discord-activity", "not an object");
  std::unique_lock lock(recorder->mutex);
  // Presence commands come through the sink asynchronously, so the test waits for all three.
  ASSERT_TRUE(recorder->changed.wait_for(lock, std::chrono::seconds(10), [&] { return recorder->presence.size() == 3; }));
  EXPECT_EQ(recorder->presence[0].username, std::nullopt);
  EXPECT_EQ(recorder->presence[0].state, "Menüde");
  EXPECT_EQ(recorder->presence[1].username, "Ali");
  EXPECT_EQ(recorder->presence[1].state, std::nullopt);
  EXPECT_FALSE(recorder->presence[2].username || recorder->presence[2].state);
}

TEST(SendChannels, LinksAndFoldersReachTheOpenerAsOneArgument) {
  testkit::ScopedHome home;
  // Records the arguments each call of xdg-open gets, so the test sees what would be opened.
  testkit::RecordingProgram opener("xdg-open");
  auto backend = recording_backend(std::make_shared<ChannelRecorder>());
  fs::path root = home.data_root();
  fs::create_directories(root / "logs");
  testkit::write_file(root / "notes.txt", "x");

  // Links pass through verbatim, blanks and shell characters included, and a file url becomes its
  // canonical path. A missing, empty or non-text subfolder opens the root, and the instance id
  // my-pack becomes the folder my_pack.
  const std::vector<std::pair<OpenCase, std::string>> cases = {
      {{"open-external", "https://example.org/a b?x=1;rm -rf"}, "https://example.org/a b?x=1;rm -rf"},
      {{"open-external-link", "http://example.org/"}, "http://example.org/"},
      {{"open-external", "file://" + (root / "notes.txt").string()}, fs::canonical(root / "notes.txt").string()},
      {{"open-game-folder", nullptr}, root.string()},
      {{"open-sub-folder", "shaderpacks"}, (root / "shaderpacks").string()},
      {{"open-sub-folder", "screenshots"}, (root / "screenshots").string()},
      {{"open-sub-folder", ""}, root.string()},
      {{"open-sub-folder", 5}, root.string()},
      {{"open-mods-folder", "my-pack"}, (root / "instances" / "my_pack" / "mods").string()},
  };
  std::vector<Argv> expected;
  for (const auto& [c, target] : cases) {
    backend.handle_send(c.channel, c.payload);
    expected.push_back({target});
    // Asks for as many recordings as there have been sends, so a send that opened nothing fails at
    // its own case.
    ASSERT_EQ(opener.calls(expected.size()).size(), expected.size()) << c.channel << " " << c.payload;
  }
  auto calls = opener.calls(expected.size());
  // Both lists are sorted, so only the set of single-argument calls is compared, not their order.
  std::sort(calls.begin(), calls.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(calls, expected);
  // Opening a folder creates it first.
  EXPECT_TRUE(fs::is_directory(root / "instances" / "my_pack" / "mods"));
  EXPECT_TRUE(fs::is_directory(root / "shaderpacks"));

  // The protected pack's folders open too: looking changes nothing.
  EXPECT_EQ(backend.handle_invoke("open-asset-folder", Json::parse(R"([{"instanceId": "default", "assetType": "shader"}])")),
            (Json{{"success", true}}));
  // The default instance's shaderpacks folder opens for an asset folder request even though that
  // pack is protected.
  const Argv shaderpacks{(root / "instances" / "default" / "shaderpacks").string()};
  auto all_calls = opener.calls(expected.size() + 1);
  EXPECT_NE(std::find(all_calls.begin(), all_calls.end(), shaderpacks), all_calls.end());
}

TEST(SendChannels, RefusedTargetsOpenNothing) {
  testkit::ScopedHome home;
  testkit::RecordingProgram opener("xdg-open");
  auto backend = recording_backend(std::make_shared<ChannelRecorder>());
  fs::path root = home.data_root();
  fs::create_directories(root);
  // Refused targets include a non-text link, script and outside file urls, option-like text, and
  // subfolders with path steps, absolute paths or backslashes. Also refused are unlisted names or
  // names in other letter case, a missing or protected pack for the mods folder, and a channel
  // name in other case.
  const std::vector<OpenCase> refused = {
      {"open-external", 42},
      {"open-external", "javascript:alert(1)"},
      {"open-external", "file:///etc/passwd"},
      {"open-external-link", "--help"},
      {"open-sub-folder", "../.."},
      {"open-sub-folder", "/etc"},
      {"open-sub-folder", "screenshots/../../x"},
      {"open-sub-folder", "shaderpacks/.."},
      {"open-sub-folder", "Screenshots"},
      {"open-sub-folder", "mods"},
      {"open-sub-folder", "..\\..\\x"},
      {"open-sub-folder", "--version"},
      {"open-mods-folder", nullptr},
      {"open-mods-folder", "zarno pack"},
      {"open-mods-folder", "x-zarno-pack-default"},
      {"Close-App", nullptr},
  };
  for (const OpenCase& c : refused) backend.handle_send(c.channel, c.payload);
  // A last opening that is allowed: once it is recorded, the refused ones had their chance.
  backend.handle_send("open-game-folder", nullptr);
  // Only this opening is recorded, and waiting another 200 ms for a second call shows that none of
  // the refused sends opened anything.
  EXPECT_EQ(opener.calls(1), (std::vector<Argv>{{root.string()}}));
  EXPECT_EQ(opener.calls(2, std::chrono::milliseconds(200)).size(), 1u);
  // The path-step case created nothing outside the root.
  EXPECT_FALSE(fs::exists(root.parent_path() / "x"));
  // Refusals are logged: the protected pack block and the unknown channel each leave their line.
  std::string log = testkit::read_file(debug_log::path());
  EXPECT_NE(log.find("[ZarnoLock] Blocked open-mods-folder on protected Zarno Pack."), std::string::npos);
  EXPECT_NE(log.find("[IPC] Unhandled send channel: Close-App"), std::string::npos);
}

TEST(InvokeChannels, OpenDirectoryStaysInsideTheDataRoot) {
  testkit::ScopedHome home;
  testkit::RecordingProgram opener("xdg-open");
  auto backend = recording_backend(std::make_shared<ChannelRecorder>());
  fs::path root = home.data_root();
  fs::create_directories(root);
  // A link inside the root that leads to the home folder, so an escape through a link can be
  // tried.
  fs::create_directory_symlink(home.home(), root / "link-out");
  const std::string outside = "Klasör açılamadı: yalnızca veri klasöründeki klasörler açılabilir.";
  const std::string protected_text = "Zarno Pack korumalı sürümdür; klasöre erişim engellendi.";
  struct Case {
    Json arg;
    std::string message;
  };
  // Absolute paths outside the root, steps that leave it, a path through the outward link, and
  // relative or option-like text get the outside message. The default instance, named or given as
  // a path, gets the protected message.
  const std::vector<Case> refused = {
      {"/etc", outside},
      {(root / ".." / "escape").string(), outside},
      {(root / "a" / ".." / ".." / "escape").string(), outside},
      {(root / "link-out" / "escape").string(), outside},
      {"relative/folder", outside},
      {"--help", outside},
      {"default", protected_text},
      {(root / "instances" / "zarno_pack_default").string(), protected_text},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(backend.handle_invoke("open-directory", Json::array({c.arg})),
              (Json{{"success", false}, {"message", c.message}}))
        << c.arg;
  }
  // Nothing was created through the link either.
  EXPECT_FALSE(fs::exists(home.home() / "escape"));

  // With no argument, the data root itself is opened.
  EXPECT_EQ(backend.handle_invoke("open-directory", Json::array()), (Json{{"success", true}, {"path", root.string()}}));
  fs::path inside = root / "instances" / "mine";
  EXPECT_EQ(backend.handle_invoke("open-directory", Json::array({inside.string()})),
            (Json{{"success", true}, {"path", inside.string()}}));
  auto calls = opener.calls(2);
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<Argv>{{root.string()}, {inside.string()}}));
  // The inside folder did not exist before; opening it created it.
  EXPECT_TRUE(fs::is_directory(inside));
}

TEST(InvokeChannels, DeviceCommandsServeTheDataRoot) {
  testkit::ScopedHome home;
  auto backend = recording_backend(std::make_shared<ChannelRecorder>());
  fs::path root = home.data_root();
  testkit::write_file(root / "screenshots" / "a.png", "png");
  Json shots = backend.handle_invoke("get-screenshots", Json::array());
  ASSERT_EQ(shots.size(), 1u);
  // A bare file name is refused, because delete-screenshot needs the path that get-screenshots
  // returned.
  EXPECT_EQ(backend.handle_invoke("delete-screenshot", Json::array({"a.png"})),
            (Json{{"success", false}, {"message", "Geçersiz dosya adı"}}));
  EXPECT_EQ(backend.handle_invoke("delete-screenshot", Json::array({shots[0]["path"]})), (Json{{"success", true}}));
  // A non-text skin path finds no file.
  EXPECT_EQ(backend.handle_invoke("update-skin", Json::array({42}))["message"], "Skin dosyası bulunamadı");

  Json info = backend.handle_invoke("get-system-info", Json::array());
  EXPECT_EQ(info["gameRoot"], root.string());
  EXPECT_EQ(backend.handle_invoke("get-system-optimization", Json::array())["success"], true);
  // The one core config in the data root's config folder is patched.
  testkit::write_file(root / "config" / "zarno-core.json", "{}");
  EXPECT_EQ(backend.handle_invoke("apply-system-optimization", Json::array())["patchedCoreConfigs"], 1);

  testkit::write_file(root / "temp" / "x.tmp", "12");
  testkit::write_file(root / "logs" / "old.txt", "123");
  // The 2 temp bytes and 3 log bytes add up to 5 reclaimable bytes.
  EXPECT_EQ(backend.handle_invoke("get-storage-stats", Json::array())["reclaimableBytes"], 5);
  // Only the exact text "leftovers" picks that kind.
  Json cleaned = backend.handle_invoke("clean-storage-cache", Json::parse(R"([{"kind": "Leftovers"}])"));
  EXPECT_EQ(cleaned["kind"], "cache");
  EXPECT_EQ(cleaned["freedBytes"], 2);
  // The lower-case leftovers kind removes the one old log file.
  EXPECT_EQ(backend.handle_invoke("clean-storage-cache", Json::parse(R"([{"kind": "leftovers"}])"))["deletedFiles"], 1);
  EXPECT_EQ(backend.handle_invoke("clear-cache", Json::array())["kind"], "cache");

  // A saved server without an id is given srv-1, and the stored list comes back as saved.
  Json saved = backend.handle_invoke("save-favorite-servers", Json::parse(R"([[{"host": "mc.example.net"}]])"));
  EXPECT_EQ(saved["servers"][0]["id"], "srv-1");
  EXPECT_EQ(backend.handle_invoke("get-favorite-servers", Json::array()), saved);
  // A payload that is not a list is refused and the saved favourites stay.
  for (const Json& payload : {Json("not a list"), Json(nullptr), Json::object(), Json(7)}) {
    EXPECT_EQ(backend.handle_invoke("save-favorite-servers", Json::array({payload})),
              (Json{{"success", false}, {"error", "Geçersiz sunucu listesi."}}))
        << payload;
    EXPECT_EQ(backend.handle_invoke("get-favorite-servers", Json::array()), saved) << payload;
  }
  // Saving an empty list leaves a list whose first server has the id zarno-main.
  EXPECT_EQ(backend.handle_invoke("save-favorite-servers", Json::parse("[[]]"))["servers"][0]["id"], "zarno-main");

  // The newest game log of any instance is read, with secrets masked before the page sees them.
  testkit::write_file(root / "instances" / "pvp" / "logs" / "latest.log",
                      "[main/INFO]: --accessToken s3cr3t-t0ken\njava.lang.OutOfMemoryError: Java heap space\n");
  // There is no latest.log at the root, so the one under an instance is read.
  Json crash = backend.handle_invoke("read-crash-log", Json::array());
  EXPECT_EQ(crash["diagnosis"]["logPath"], (root / "instances" / "pvp" / "logs" / "latest.log").string());
  // The token after --accessToken is masked.
  EXPECT_EQ(crash["log"].get<std::string>().find("s3cr3t"), std::string::npos);
  // The out-of-memory line gives the category ram.
  EXPECT_EQ(crash["diagnosis"]["category"], "ram");
}

TEST(InvokeChannels, StoresAndSmallAnswers) {
  testkit::ScopedHome home;
  auto backend = recording_backend(std::make_shared<ChannelRecorder>());
  fs::path root = home.data_root();
  // Nothing is saved yet, so both answer null.
  EXPECT_TRUE(backend.handle_invoke("get-login-credentials", Json::array()).is_null());
  EXPECT_TRUE(backend.handle_invoke("get-saved-skin", Json::array()).is_null());
  testkit::write_file(root / "skin.png", "png");
  // Once skin.png exists, it comes back as a local file url.
  EXPECT_EQ(backend.handle_invoke("get-saved-skin", Json::array()), assets::local_file_url(root / "skin.png"));
  Json crash_report = backend.handle_invoke("submit-crash-report", Json::parse(R"([{"logContent": "x"}])"));
  EXPECT_EQ(crash_report["success"], false);  // nothing sends it: never a success
  EXPECT_NE(crash_report["error"].get<std::string>().find("rapor gönderme hizmeti yok"), std::string::npos);
  EXPECT_EQ(backend.handle_invoke("get-live-perf", Json::array())["gameRunning"], false);

  // A saved list survives a call whose argument is not a list.
  Json instances = Json::array({{{"id", "mine"}, {"name", "Benim"}}});
  EXPECT_EQ(backend.handle_invoke("save-custom-instances", Json::array({instances})), (Json{{"success", true}}));
  Json stored = backend.handle_invoke("get-custom-instances", Json::array());
  // A text in place of the list fails and leaves the stored list as it was.
  EXPECT_EQ(backend.handle_invoke("save-custom-instances", Json::array({"oops"}))["success"], false);
  EXPECT_EQ(backend.handle_invoke("get-custom-instances", Json::array()), stored);

  // A fresh root has no foreign mods, so nothing is blocked.
  EXPECT_EQ(backend.handle_invoke("check-zarno-pack-mods", Json::array()),
            (Json{{"blocked", false}, {"foreignMods", Json::array()}}));
  // Neither a latest.log nor a crash report exists yet.
  EXPECT_EQ(backend.handle_invoke("read-crash-log", Json::array()),
            (Json{{"success", false}, {"error", "Oyun günlüğü (latest.log veya crash-report) bulunamadı."}}));
  testkit::write_file(root / "logs" / "latest.log", "[main/INFO]: Loading\njava.lang.OutOfMemoryError: Java heap space\n");
  Json crash = backend.handle_invoke("analyze-crash-log", Json::parse(R"([{"exitCode": 3221225477}])"));
  EXPECT_EQ(crash["success"], true);
  // The log tail comes back both as log and inside the diagnosis.
  EXPECT_EQ(crash["log"], crash["diagnosis"]["logTail"]);
  EXPECT_NE(crash["log"].get<std::string>().find("OutOfMemoryError"), std::string::npos);
}

// The mod rows read positions 1 to 3 of the list; the asset rows read keys of the first argument.
TEST(InvokeChannels, ModAndAssetRowsReachTheirCommandsWithThePagesArguments) {
  testkit::ScopedHome home;
  auto backend = recording_backend(std::make_shared<ChannelRecorder>());
  const fs::path instance = config::instance_dir("mine");
  testkit::write_file(instance / "mods" / "a.jar", "a");
  testkit::write_file(instance / "shaderpacks" / "s.zip", "s");
  testkit::write_file(config::instance_dir("default") / "mods" / "core.jar", "c");
  // Parses the arguments, so each row is written as the page would send it.
  auto invoke = [&](const char* channel, const char* args) { return backend.handle_invoke(channel, Json::parse(args)); };

  EXPECT_EQ(invoke("get-installed-mods", R"(["mine"])"), Json({"a.jar"}));
  // A non-text instance id falls back to the default instance, which holds core.jar.
  EXPECT_EQ(invoke("get-installed-mods", R"([7])"), Json({"core.jar"}));
  EXPECT_EQ(invoke("toggle-mod-state", R"(["mine", "a.jar", false])"),
            (Json{{"success", true}, {"newFilename", "a.jar.disabled"}}));
  // Any value at position 3 other than JSON false enables the mod, so the text no renames it back.
  EXPECT_EQ(invoke("toggle-mod-state", R"(["mine", "a.jar.disabled", "no"])"),
            (Json{{"success", true}, {"newFilename", "a.jar"}}));
  // The entry with inline base64 data is written as b.jar.
  EXPECT_EQ(invoke("install-dropped-mods-data", R"(["mine", [{"name": "b.jar", "dataBase64": "Yg=="}]])"),
            (Json{{"success", true}, {"copiedCount", 1}}));
  // A non-text entry and a missing file are skipped, so nothing is copied, yet the call still
  // succeeds.
  EXPECT_EQ(invoke("install-dropped-mods", R"(["mine", [5, "/missing.jar"]])"),
            (Json{{"success", true}, {"copiedCount", 0}}));
  EXPECT_EQ(invoke("delete-mod", R"(["mine", "b.jar"])"), (Json{{"success", true}}));
  EXPECT_EQ(invoke("get-instance-assets", R"([{"instanceId": "mine", "assetType": "shader"}])"), Json({"s.zip"}));
  // Without an assetType, the mods folder is listed.
  EXPECT_EQ(invoke("get-instance-assets", R"([{"instanceId": "mine"}])"), Json({"a.jar"}));
  EXPECT_EQ(invoke("toggle-instance-asset", R"([{"instanceId": "mine", "assetType": "shader", "filename": "s.zip", "enable": false}])"),
            (Json{{"success", true}, {"newFilename", "s.zip.disabled"}}));
  EXPECT_EQ(invoke("delete-instance-asset", R"([{"instanceId": "mine", "assetType": "shader", "filename": "s.zip.disabled"}])"),
            (Json{{"success", true}}));
  // A plain http url is refused even for an allowed host.
  EXPECT_EQ(invoke("install-instance-mod", R"([{"instanceId": "mine", "url": "http://cdn.modrinth.com/a.jar", "filename": "a.jar"}])"),
            (Json{{"success", false}, {"error", "Güvenlik nedeniyle yalnızca Modrinth (HTTPS) mod indirmelerine izin verilir."}}));
  // An empty argument object is answered as protected.
  EXPECT_EQ(invoke("check-mod-updates", R"([{}])")["protected"], true);
  // An updates value that is not a list updates nothing and fails nothing.
  EXPECT_EQ(invoke("apply-mod-updates", R"([{"instanceId": "mine", "updates": "none"}])"),
            (Json{{"success", true}, {"updatedCount", 0}, {"failed", Json::array()}}));
}

}  // namespace
