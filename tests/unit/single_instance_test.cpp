/*
 * Checks how the launcher makes sure only one copy runs: where the lock and its socket may live,
 * how a later start hands a link or a show request to the first, and how the first keeps
 * listening. Lock path and private folder tests set up folders with chosen owners, modes and links
 * and check which are accepted. Hand-over tests run a real first instance on one lock whose
 * listener calls a Received collector from its own thread. Tests that need a second user fork a
 * child that switches ids, and skip unless run as root; one test also lowers the descriptor limit
 * to make accept fail.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The user and group the root-only tests give folders to and switch children to.
constexpr uid_t kOtherUser = 65534;

// What the first instance was handed, in order ("show" for a bare show request).
class Received {
 public:
  // The collector is called from the listener's thread, so each entry is added under the mutex and
  // waiters are woken after it.
  platform::HandOver collector() {
    return [this](std::optional<std::string> link) {
      std::lock_guard lock(mutex_);
      seen_.push_back(link ? *link : "show");
      changed_.notify_all();
    };
  }
  // Returns whatever has arrived after at most ten seconds, even if fewer than count, so a missing
  // entry shows up as a short list in the failure.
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

TEST(SingleInstance, LockLivesInTheRuntimeFolderOnlyWhenItIsOursAndClosedElseInAPrivateFolderOfOurs) {
  // The fallback is a per-user folder under /tmp named with the current user id.
  const fs::path fallback = fs::path("/tmp") / ("zarno-launcher-" + std::to_string(::getuid()));
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& runtime);
    bool runtime_taken;
  };
  const Case cases[] = {
      {"ours and closed", [](const fs::path& r) { fs::permissions(r, fs::perms::owner_all); }, true},
      {"shared and sticky, as /tmp",
       [](const fs::path& r) { fs::permissions(r, fs::perms::all | fs::perms::sticky_bit); }, false},
      {"readable by others",
       [](const fs::path& r) { fs::permissions(r, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec); },
       false},
      {"a link to a closed folder of ours",
       [](const fs::path& r) {
         fs::create_directory(r / "real");
         fs::permissions(r / "real", fs::perms::owner_all);
         fs::create_directory_symlink(r / "real", r / "link");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir temp;
    c.prepare(temp.path());
    // In the link case the runtime variable points at the link and not at the temporary folder
    // itself.
    const fs::path runtime = fs::exists(temp / "link") ? temp / "link" : temp.path();
    testkit::ScopedEnv env("XDG_RUNTIME_DIR", runtime.string());
    auto path = platform::single_instance_lock_path();
    ASSERT_TRUE(path) << path.error();
    // Only a real folder of ours closed to everybody else is used as given; a sticky shared
    // folder, one readable by others, and a link all fall back.
    EXPECT_EQ(*path, (c.runtime_taken ? runtime : fallback) / "zarno-launcher.lock");
  }
  // With the variable unset the fallback must be used, and it must be made as a real folder, not a
  // link, with owner-only access.
  testkit::ScopedEnv unset("XDG_RUNTIME_DIR", std::nullopt);
  auto path = platform::single_instance_lock_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, fallback / "zarno-launcher.lock");
  EXPECT_EQ(fs::symlink_status(fallback).type(), fs::file_type::directory);
  EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(SingleInstance, RuntimeFolderOfAnotherUserIsNotUsed) {
  testkit::TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all);
  // Giving the folder away needs root; without it the test cannot set up its case and is skipped.
  if (::getuid() != 0 || ::chown(runtime.path().c_str(), kOtherUser, kOtherUser) != 0) {
    GTEST_SKIP() << "needs root to give the folder away";
  }
  testkit::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  auto path = platform::single_instance_lock_path();
  ASSERT_TRUE(path) << path.error();
  // The lock must not land directly in a runtime folder owned by someone else, even when it is
  // closed to others.
  EXPECT_NE(path->parent_path(), runtime.path());
}

TEST(SingleInstance, PrivateFolderIsRefusedWhenSomebodyElseCouldHaveMadeOrEnteredIt) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& folder);
    bool accepted;
  };
  // A missing folder is accepted, and the accepted cases must end as a folder with owner-only
  // access; open modes, a link and a plain file are refused.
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
  // A folder of the right name and mode but owned by another user must still be refused.
  if (::getuid() != 0 || ::chown(folder.c_str(), kOtherUser, kOtherUser) != 0) GTEST_SKIP() << "needs root to give the folder away";
  EXPECT_FALSE(platform::private_folder(base.path(), "zarno-launcher-1"));
}

TEST(SingleInstance, ALaterStartHandsItsLinkToTheFirst) {
  testkit::TempDir runtime;
  auto lock_path = runtime / "zarno-launcher.lock";
  auto first = platform::acquire_instance_lock(lock_path);
  ASSERT_TRUE(first);
  // A second lock on the same path fails while the first is held.
  EXPECT_FALSE(platform::acquire_instance_lock(lock_path));

  Received received;
  first->listen(received.collector());
  // The prefix is 19 characters long, so longest is exactly kMaxHandedLink bytes, the largest link
  // that may be handed over.
  const std::string longest = "zarno://sso?ticket=" + std::string(platform::kMaxHandedLink - 19, 'a');
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, std::nullopt));
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, "zarno://join/mc.example.org"));
  // Newlines inside a link must arrive as part of that one link and not be read as separate
  // requests.
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, "zarno://x\nshow\n"));
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, longest));
  // One byte over the limit is refused and never delivered, so five entries arrive for six
  // hand-overs.
  EXPECT_FALSE(platform::hand_over_to_first_instance(lock_path, longest + "a"));
  // An empty link arrives as a bare show request, like no link at all.
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, std::string()));
  EXPECT_EQ(received.wait_for(5),
            (std::vector<std::string>{"show", "zarno://join/mc.example.org", "zarno://x\nshow\n", longest, "show"}));

  // Once the first instance is gone the next start becomes the first.
  first.reset();
  // Releasing the first lock lets a new start take it on the same path.
  EXPECT_TRUE(platform::acquire_instance_lock(lock_path));
}

TEST(SingleInstance, NobodyAnswersWithoutAFirstInstance) {
  testkit::TempDir runtime;
  EXPECT_FALSE(platform::hand_over_to_first_instance(runtime / "zarno-launcher.lock", "zarno://join/x"));
}

sockaddr_un socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field, so the address always ends in a zero byte; a
  // longer path would be cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// Runs body in a child process as another user and answers the child's id; body uses system calls
// only (the test program has threads). Needs root.
template <typename Body>
pid_t start_as_other_user(Body body) {
  pid_t pid = ::fork();
  // The group is changed before the user, since once the user id is dropped the group can no
  // longer be changed. The child leaves through _exit with body's result, or 99 if either switch
  // fails, so nothing inherited from the threaded parent runs on the way out.
  if (pid == 0) ::_exit(::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0 ? body() : 99);
  return pid;
}

int exit_code_of(pid_t child) {
  int status = 0;
  // Gives -1 when the wait fails or the child did not exit normally, so a crash never reads as a
  // success code.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A runtime folder everybody may write to, as a shared one set by mistake.
void open_to_everybody(const fs::path& folder) { fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit); }

TEST(SingleInstance, ALaterStartGivesNothingToAFirstInstanceOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  testkit::TempDir shared;
  open_to_everybody(shared.path());
  const sockaddr_un address = socket_address(shared / "zarno-launcher.sock");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // Listens where the later start looks; exits with the number of bytes it was given.
  pid_t other = start_as_other_user([&] {
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0) {
      return 99;
    }
    (void)!::write(ready[1], "r", 1);
    pollfd incoming{listener, POLLIN, 0};
    // Gives up after five seconds without a connection, so an exit code of 0 needs a connection
    // that then sent no bytes before closing.
    if (::poll(&incoming, 1, 5000) != 1) return 98;
    int client = ::accept(listener, nullptr, nullptr);
    char buffer[256];
    ssize_t total = 0;
    for (ssize_t n; (n = ::read(client, buffer, sizeof buffer)) > 0;) total += n;
    return total > 90 ? 90 : static_cast<int>(total);
  });
  ASSERT_GT(other, 0);
  ::close(ready[1]);
  char byte = 0;
  EXPECT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);

  // The link must not be delivered to a listener run by another user: the call reports failure and
  // the child counts zero bytes.
  EXPECT_FALSE(platform::hand_over_to_first_instance(shared / "zarno-launcher.lock", "zarno://sso?code=C0DE&token=T0KEN"));
  EXPECT_EQ(exit_code_of(other), 0);
}

TEST(SingleInstance, TheFirstTakesNothingFromALaterStartOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  testkit::TempDir shared;
  open_to_everybody(shared.path());
  const fs::path lock_path = shared / "zarno-launcher.lock";
  auto first = platform::acquire_instance_lock(lock_path);
  ASSERT_TRUE(first);
  Received received;
  first->listen(received.collector());
  // Even through a socket that lets everybody in, only our own user is heard.
  fs::permissions(shared / "zarno-launcher.sock", fs::perms::all);
  const sockaddr_un address = socket_address(shared / "zarno-launcher.sock");
  const std::string foreign = "open\nzarno://sso?code=C0DE&token=T0KEN";
  pid_t other = start_as_other_user([&] {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 99;
    // The first may hang up before reading it all.
    (void)::send(fd, foreign.data(), foreign.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // Reads until the first instance closes the connection, so the child ends only after its
    // request has been handled.
    for (char byte; ::read(fd, &byte, 1) > 0;) {
    }
    return 0;
  });
  ASSERT_GT(other, 0);
  EXPECT_EQ(exit_code_of(other), 0);

  // The first serves one start after the other: ours comes second and is the only one taken.
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, "zarno://join/ours"));
  EXPECT_EQ(received.wait_for(1), (std::vector<std::string>{"zarno://join/ours"}));
}

// Uses up every descriptor but one.
class DescriptorsUsedUp {
 public:
  // Lowers the soft limit to 256 so filling the table is quick, duplicates /dev/null until that
  // fails, then closes one so exactly one descriptor is left free.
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
  // Closes every held descriptor and then restores the saved limit.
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
    // The short sleep gives the listener time to run into the failing accept while descriptors are
    // still used up.
    first->listen(received.collector());  // its socket takes the last descriptor, so accept meets EMFILE
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // After the descriptors are freed, a new hand-over must still get through, so the listener
  // survives the failed accept and goes on serving.
  EXPECT_TRUE(platform::hand_over_to_first_instance(lock_path, "zarno://join/after"));
  EXPECT_EQ(received.wait_for(1), (std::vector<std::string>{"zarno://join/after"}));
}

}  // namespace
