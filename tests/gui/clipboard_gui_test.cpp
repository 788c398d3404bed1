// The client mod's screenshot copy on a real display: another X client reads the picture back from
// the clipboard as a PNG.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "common/image.h"
#include "platform/gui.h"
#include "platform/process.h"
#include "platform/ui_loop.h"
#include "server_api/embedded_server.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// Runs work on a thread while the UI loop turns here (the clipboard lives on the UI thread).
void run_beside_ui_loop(const std::function<void()>& work) {
  // The flag is atomic because the worker thread writes it while the UI loop's predicate reads it
  // on this thread.
  std::atomic<bool> done{false};
  std::thread thread([&] {
    work();
    done = true;
  });
  // The loop keeps turning until the work is done or 20 s pass, so UI-thread work the request
  // needs is served meanwhile; the join comes after it either way.
  bool finished = platform::run_ui_loop_until([&] { return done.load(); }, 20s);
  thread.join();
  EXPECT_TRUE(finished);
}

TEST(ClipboardCopy, AScreenshotArrivesOnTheClipboardAsAnOpaquePng) {
  auto display = platform::init_gui();
  ASSERT_TRUE(display.ok()) << display.error();
  testkit::ScopedHome home;
  // Red, then a half-transparent green.
  auto png = image::encode_png({2, 1, {255, 0, 0, 255, 0, 255, 0, 128}});
  ASSERT_TRUE(png.ok());
  // The screenshot goes under the data root's screenshots folder, and the request below names this
  // exact path.
  testkit::write_file(home.data_root() / "screenshots" / "2026-12-14_01.png", *png);
  // Port 0 lets the server pick a free port, read back as port->api; the callbacks do nothing,
  // since only the copy route is used.
  auto port = server_api::start_embedded_server_on(0, DiscordRpcHandle::start(), [](const std::string&, const Json&) {},
                                                   [](WindowAction) {}, make_running_game_slot());
  ASSERT_TRUE(port);

  int status = 0;
  std::string body;
  run_beside_ui_loop([&] {
    httplib::Client client("127.0.0.1", port->api);
    client.set_read_timeout(15);
    Json request{{"path", (home.data_root() / "screenshots" / "2026-12-14_01.png").string()}};
    // If the request fails outright, status stays 0 and body empty, so the assertion below fails.
    if (auto answer = client.Post("/api/client/copy-image", request.dump(), "application/json")) {
      status = answer->status;
      body = answer->body;
    }
  });
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(Json::parse(body), (Json{{"success", true}}));

  std::string read_back;
  run_beside_ui_loop([&] {
    platform::SpawnOptions options;
    // The fixture script runs as a separate X client and prints what it finds on the clipboard as
    // JSON.
    options.argv = {"/usr/bin/python3", testkit::fixture_path("read_clipboard_image.py").string()};
    options.capture_stderr = false;
    auto reader = platform::spawn(options);
    if (!reader.ok()) return;
    // Stdout is read in 4 KiB pieces until read_stdout returns zero or less.
    char buffer[4096];
    long got = 0;
    while ((got = (*reader)->read_stdout(buffer, sizeof buffer)) > 0) read_back.append(buffer, static_cast<std::size_t>(got));
    (*reader)->wait();
  });
  auto seen = json_io::parse_lenient(read_back);
  ASSERT_TRUE(seen) << read_back;
  // The half-transparent green pixel (alpha 128) is expected back with alpha 255, so the copied
  // picture is opaque.
  EXPECT_EQ(*seen, (Json{{"png", true}, {"width", 2}, {"height", 1}, {"pixels", {{255, 0, 0, 255}, {0, 255, 0, 255}}}}));
}

}  // namespace
