// Runs the node tests of the injected bridge script the build generated.
#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/test_support.h"

namespace {

TEST(BridgeScript, TheGeneratedApiPostsWhatTheChannelTableSaysInNode) {
  platform::SpawnOptions options;
  options.argv = {"node", "--test", (testkit::source_dir() / "tests/unit/bridge_script.test.mjs").string()};
  options.env_set = {{"ZARNO_BRIDGE_SCRIPT", (testkit::binary_dir() / "generated/page_channels/bridge_script.js").string()}};
  auto run = platform::run_captured(options, std::chrono::seconds(60));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->status.code, 0) << run->out << run->err;
}

}  // namespace
