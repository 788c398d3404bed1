// The log upload against a stand-in paste service.
#include "commands/log_upload.h"

#include <gtest/gtest.h>

#include "common/network_config.h"
#include "fakes/fake_server.h"

namespace {

// A fake server takes the paste POSTs, and the URL rewrite sends the configured paste base to it.
TEST(LogUpload, SecretsNeverReachThePasteService) {
  fakes::FakeServer paste;
  const Json pasted{{"success", true}, {"id", "abc"}, {"url", "https://mclo.gs/abc"}};
  paste.on_post("/1/log", fakes::Reply::json(pasted));
  fakes::UrlRewrite rewrite;
  rewrite.add(std::string(network_config::log_paste_api_base()), paste);

  // The log holds a token after --accessToken, and the characters &, = and % that form encoding
  // must escape. The checks below find the token in neither the raw body nor the decoded content,
  // and the rest of the line intact.
  const std::string log =
      "[main/INFO]: Launching with --accessToken s3cr3t-t0ken --uuid 1234\n"
      "[main/INFO]: Setting user: Ali & friends = 100%\n";
  EXPECT_EQ(commands::handle_upload_mclogs(log), pasted);
  auto requests = paste.requests_to("/1/log");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
  std::string content = requests[0].param("content").value_or("");
  EXPECT_EQ(requests[0].body.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(content.find("s3cr3t"), std::string::npos);
  EXPECT_NE(content.find("--accessToken ***"), std::string::npos);
  EXPECT_NE(content.find("Setting user: Ali & friends = 100%"), std::string::npos);

  // The service's own failure passes through whatever the status; a body that is not JSON is ours.
  const Json refused{{"success", false}, {"error", "Log is empty"}};
  // A JSON failure from the service comes back as it is, even with status 400. An empty log is
  // still sent, as empty content.
  paste.on_post("/1/log", fakes::Reply::json(refused, 400));
  EXPECT_EQ(commands::handle_upload_mclogs(""), refused);
  EXPECT_EQ(paste.requests_to("/1/log").back().param("content"), "");
  // A non-JSON body with status 502 becomes the command's own error object.
  paste.on_post("/1/log", fakes::Reply::text("<html>502</html>", 502));
  Json broken = commands::handle_upload_mclogs("x");
  EXPECT_EQ(broken["success"], false);
  EXPECT_TRUE(broken["error"].is_string());

  // With the service stopped, the failed connection also gives success false with a non-empty
  // error.
  paste.stop();
  Json down = commands::handle_upload_mclogs("x");
  EXPECT_EQ(down["success"], false);
  EXPECT_FALSE(down["error"].get<std::string>().empty());
}

}  // namespace
