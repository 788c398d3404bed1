#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// What the first instance was handed, in order ("show" for a bare show request).
class Received {
 public:
  platform::HandOver collector() {
    return [this](std::optional<std::string> link) {
      std::lock_guard lock(mutex_);
      seen_.push_back(link ? *link : "show");
      changed_.notify_all();
    };
  }
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> seen_;
};

TEST(SingleInstance, LockLivesInTheRuntimeFolderElseInAPrivateFolderOfOurs) {
  testkit::TempDir runtime;
  {
    testkit::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    auto path = platform::single_instance_lock_path();
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, runtime / "zarno-launcher.lock");
  }
  testkit::ScopedEnv unset("XDG_RUNTIME_DIR", std::nullopt);
  auto path = platform::single_instance_lock_path();
  ASSERT_TRUE(path) << path.error();
  const fs::path folder = fs::path("/tmp") / ("zarno-launcher-" + std::to_string(::getuid()));
  EXPECT_EQ(*path, folder / "zarno-launcher.lock");
  EXPECT_EQ(fs::symlink_status(folder).type(), fs::file_type::directory);
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(SingleInstance, PrivateFolderIsRefusedWhenSomebodyElseCouldHaveMadeOrEnteredIt) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& folder);
    bool accepted;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, true},
      {"ours and closed",
       [](const fs::path& f) {
         fs::create_directory(f);
         fs::permissions(f, fs::perms::owner_all);
       },
       true},
      {"open to others",
       [](const fs::path& f) {
         fs::create_directory(f);
         fs::permissions(f, fs::perms::owner_all | fs::perms::others_exec);
       },
       false},
      {"open to the group",
       [](const fs::path& f) {
         fs::create_directory(f);
         fs::permissions(f, fs::perms::owner_all | fs::perms::group_all);
       },
       false},
      {"a link to a closed folder",
       [](const fs::path& f) {
         fs::create_directory(f.string() + "-real");
         fs::permissions(f.string() + "-real", fs::perms::owner_all);
         fs::create_directory_symlink(f.string() + "-real", f);
       },
       false},
      {"a file", [](const fs::path& f) { testkit::write_file(f, "x"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir base;
    c.prepare(base / "zarno-launcher-1");
    auto folder = platform::private_folder(base.path(), "zarno-launcher-1");
    EXPECT_EQ(folder.ok(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(*folder, base / "zarno-launcher-1");
      EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
  }
}

TEST(SingleInstance, PrivateFolderOfAnotherUserIsRefused) {
  testkit::TempDir base;
  fs::path folder = base / "zarno-launcher-1";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all);
  if (::getuid() != 0 || ::chown(folder.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root to give the folder away";
  EXPECT_FALSE(platform::private_folder(base.path(), "zarno-launcher-1"));
}

TEST(SingleInstance, ALaterStartHandsItsLinkToTheFirst) {
  testkit::TempDir runtime;
  auto lock_path = runtime / "zarno-launcher.lock";
  auto first = platform::acquire_instance_lock(lock_path);
  ASSERT_TRUE(first);
  EXPECT_FALSE(platform::acquire_instance_lock(lock_path));

  Received received;
  first->listen(received.collector());
  const std::string longest = "zarno://sso?ticket=" + std::string(platform::kMaxHandedLink - 19, 'a');
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, std::nullopt));
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, "zarno://join/mc.example.org"));
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, "zarno://x\nshow\n"));
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, longest));
  EXPECT_FALSE(platform::hand_over_to_first_instance(lock_path, longest + "a"));
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, std::string()));
  EXPECT_EQ(received.wait_for(5),
            (std::vector<std::string>{"show", "zarno://join/mc.example.org", "zarno://x\nshow\n", longest, "show"}));

  // Once the first instance is gone the next start becomes the first.
  first.reset();
  EXPECT_TRUE(platform::acquire_instance_lock(lock_path));
}

TEST(SingleInstance, NobodyAnswersWithoutAFirstInstance) {
  testkit::TempDir runtime;
  EXPECT_FALSE(platform::hand_over_to_first_instance(runtime / "zarno-launcher.lock", "zarno://join/x"));
}

// Uses up every descriptor but one.
class DescriptorsUsedUp {
 public:
  DescriptorsUsedUp() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = 256;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    int source = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (source >= 0) held_.push_back(source);
    for (int fd; source >= 0 && (fd = ::dup(source)) >= 0;) held_.push_back(fd);
    if (!held_.empty()) {
      ::close(held_.back());
      held_.pop_back();
    }
  }
  ~DescriptorsUsedUp() {
    for (int fd : held_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> held_;
};

TEST(SingleInstance, TheFirstKeepsListeningAfterRunningOutOfDescriptors) {
  testkit::TempDir runtime;
  auto lock_path = runtime / "zarno-launcher.lock";
  auto first = platform::acquire_instance_lock(lock_path);
  ASSERT_TRUE(first);
  Received received;
  {
    DescriptorsUsedUp used_up;
    first->listen(received.collector());  // its socket takes the last descriptor, so accept meets EMFILE
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, "zarno://join/after"));
  EXPECT_EQ(received.wait_for(1), (std::vector<std::string>{"zarno://join/after"}));
}

}  // namespace
