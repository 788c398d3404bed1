#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/single_instance.h"
#include "support/test_support.h"

namespace {

TEST(SingleInstance, LockLivesInTheRuntimeFolder) {
  testkit::TempDir runtime;
  {
    testkit::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    EXPECT_EQ(platform::single_instance_lock_path(), runtime / "zarno-launcher.lock");
  }
  testkit::ScopedEnv unset("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(platform::single_instance_lock_path().parent_path(), "/tmp");
  EXPECT_TRUE(platform::single_instance_lock_path().filename().string().starts_with("zarno-launcher-"));
}

TEST(SingleInstance, ALaterStartFindsTheFirstAndAsksItToShow) {
  testkit::TempDir runtime;
  auto lock_path = runtime / "zarno-launcher.lock";
  auto first = platform::acquire_instance_lock(lock_path);
  ASSERT_TRUE(first);
  EXPECT_FALSE(platform::acquire_instance_lock(lock_path));

  std::atomic<int> shows{0};
  first->listen([&] { ++shows; });
  EXPECT_TRUE(platform::ask_first_instance_to_show(lock_path));
  EXPECT_TRUE(platform::ask_first_instance_to_show(lock_path));
  for (int i = 0; i < 1000 && shows < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(shows, 2);

  // Once the first instance is gone the next start becomes the first.
  first.reset();
  EXPECT_TRUE(platform::acquire_instance_lock(lock_path));
}

TEST(SingleInstance, NobodyAnswersWithoutAFirstInstance) {
  testkit::TempDir runtime;
  EXPECT_FALSE(platform::ask_first_instance_to_show(runtime / "zarno-launcher.lock"));
}

}  // namespace
