// "download-file", Modrinth modpacks, zip extraction and "install-custom-file" against loopback fakes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "commands/app_backend.h"
#include "commands/file_downloads.h"
#include "commands/pack_placement.h"
#include "common/digest.h"
#include "common/failure_text.h"
#include "common/zip_extract.h"
#include "fakes/fake_server.h"
#include "support/raw_zip.h"
#include "support/test_support.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using fakes::FakeServer;
using fakes::Reply;
using fakes::UrlRewrite;

// The fixture maps both origins to loopback fakes. The CDN origin is accepted for every type; the
// other origin stands for any other host, and the tests show only the "modpack" type is allowed to
// download from it.
constexpr const char* kCdn = "https://cdn.modrinth.com";
constexpr const char* kFiles = "https://files.example";

// Writes the zip in a temporary folder and returns its bytes; the folder goes away when the
// function returns.
std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& entries) {
  testkit::TempDir dir;
  testkit::write_zip(dir / "x.zip", entries);
  return testkit::read_file(dir / "x.zip");
}

// An index entry with one download address, both SHA-1 and SHA-512 of the content, and its size,
// so the install can verify it.
Json pack_file(const std::string& path, const std::string& url, const std::string& content) {
  return Json{{"path", path},
              {"downloads", Json::array({url})},
              {"hashes", {{"sha1", digest::sha1_hex(content)}, {"sha512", digest::sha512_hex(content)}}},
              {"fileSize", content.size()}};
}

std::string mrpack(const std::vector<Json>& files,
                   const std::vector<std::pair<std::string, std::string>>& overrides = {},
                   const std::vector<std::pair<std::string, std::string>>& client_overrides = {}) {
  // The index always comes first in the zip; client overrides are added before the shared
  // overrides.
  std::vector<std::pair<std::string, std::string>> entries = {
      {"modrinth.index.json",
       Json{{"formatVersion", 1}, {"game", "minecraft"}, {"name", "Paket"}, {"files", files}}.dump()}};
  for (const auto& [name, content] : client_overrides) entries.emplace_back("client-overrides/" + name, content);
  for (const auto& [name, content] : overrides) entries.emplace_back("overrides/" + name, content);
  return zip_bytes(entries);
}

// Bytes that do not compress.
std::string noise(std::size_t size) {
  std::string bytes(size, '\0');
  // A linear congruential recurrence with a fixed seed gives the same bytes on every run; keeping
  // only the top byte of each state spreads the values.
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The size of the largest file below a folder (0 when there is none).
std::uintmax_t largest_file_below(const fs::path& root) {
  // Errors end the walk quietly and return the largest size found so far. It runs while the
  // download is still writing, so files can appear or vanish under it.
  std::uintmax_t largest = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) largest = std::max(largest, it->file_size(ec));
  }
  return largest;
}

// Every file below a folder, as paths relative to it.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  // Anything that is not a folder is listed, including links to files. The paths are sorted so
  // they can be compared with a literal list.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_directory()) found.push_back(fs::relative(it->path(), root).generic_string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

struct FileDownloadsTest : ::testing::Test {
  testkit::ScopedHome home;
  FakeServer cdn;
  FakeServer files;
  UrlRewrite rewrite;

  // Sends both public origins to the two fakes, so the code under test sees the real host names
  // while the requests stay on loopback.
  FileDownloadsTest() {
    rewrite.add(kCdn, cdn);
    rewrite.add(kFiles, files);
  }
  fs::path root() const { return home.data_root(); }

  // Calls the command handler directly, without the page channel's argument parsing.
  Json download(const std::string& url, const std::string& name, const std::string& type) {
    return commands::handle_download_file(url, name, type);
  }
  // Serves a pack and its files from the CDN and installs it.
  Json install_pack(const std::string& pack_bytes, const std::string& pack_path = "/packs/p.mrpack") {
    cdn.on_get(pack_path, Reply::bytes(pack_bytes));
    return download(std::string(kCdn) + pack_path, "p.mrpack", "mrpack");
  }
};

TEST_F(FileDownloadsTest, PlainTypesLandInTheirFolders) {
  cdn.on_get("/f.bin", Reply::bytes("içerik"));
  struct Case {
    std::string type;
    std::string folder;
  };
  // Only the exact lower-case type names choose a folder; "Shader", " shader" and an empty type
  // all fall back to mods.
  const std::vector<Case> cases = {{"mod", "mods"},           {"resourcepack", "resourcepacks"},
                                   {"shader", "shaderpacks"}, {"Shader", "mods"},
                                   {" shader", "mods"},       {"", "mods"}};
  for (const Case& c : cases) {
    fs::path expected = root() / c.folder / "f.zip";
    // The name is given as a Windows path, and only its last component "f.zip" is kept.
    Json answer = download(std::string(kCdn) + "/f.bin", "C:\\x\\f.zip", c.type);
    EXPECT_EQ(answer, (Json{{"success", true}, {"path", expected.string()}})) << c.type;
    EXPECT_EQ(testkit::read_file(expected), "içerik");
    // Removed so the next case's tree does not already hold the file.
    fs::remove(expected);
  }
}

TEST_F(FileDownloadsTest, PageChannelDefaultsToAModNamedDownloadJar) {
  cdn.on_get("/f.bin", Reply::bytes("jar"));
  // The backend gets a presence handle whose commands go nowhere and an event sink that ignores
  // everything, which is enough for handle_invoke to reach the download.
  commands::AppBackend backend{DiscordRpcHandle::start_with_sink([](const RpcCmd&) {}),
                                   [](const std::string&, const Json&) {}, {}, make_running_game_slot()};
  // Only a url is passed; the handler defaults to a mod named download.jar.
  Json answer = backend.handle_invoke("download-file", Json::array({{{"url", std::string(kCdn) + "/f.bin"}}}));
  EXPECT_EQ(answer, (Json{{"success", true}, {"path", (root() / "mods" / "download.jar").string()}}));
}

TEST_F(FileDownloadsTest, RefusedNamesAddressesAndErrorAnswersWriteNothing) {
  cdn.on_get("/missing", Reply::text("<html>404</html>", 404));
  files.on_get("/a.jar", Reply::bytes("jar"));
  const std::string cdn_file = std::string(kCdn) + "/f";
  struct Case {
    std::string url;
    std::string name;
    std::string type;
    std::string error_part;
  };
  // Names with ".." are refused, and so are non-HTTP schemes. Any other host is refused for every
  // type but modpack, and mrpack must come from the CDN over https. A 404 answer from the CDN is
  // reported with its status line.
  const std::vector<Case> cases = {
      {cdn_file, "..", "mod", "Geçersiz dosya adı"},
      {cdn_file, "a..b.jar", "mod", "Geçersiz dosya adı"},
      {cdn_file, "x/", "mod", "404"},  // the name "x" is taken; the address has no file
      {"file:///etc/passwd", "a.jar", "mod", "Geçersiz indirme adresi"},
      {"ftp://files.example/a.jar", "a.jar", "modpack", "Geçersiz indirme adresi"},
      {std::string(kCdn) + "/missing", "a.jar", "mod", "HTTP 404 Not Found"},
      {std::string(kFiles) + "/a.jar", "a.jar", "mod", "Modrinth"},
      {std::string(kFiles) + "/a.jar", "a.jar", "", "Modrinth"},
      {std::string(kFiles) + "/a.jar", "a.zip", "shader", "Modrinth"},
      {std::string(kFiles) + "/p.mrpack", "p.mrpack", "mrpack", "Modrinth"},
      {"http://cdn.modrinth.com/p.mrpack", "p.mrpack", "mrpack", "Modrinth"},
  };
  for (const Case& c : cases) {
    Json answer = download(c.url, c.name, c.type);
    EXPECT_EQ(answer["success"], false) << c.url << " " << c.name;
    EXPECT_NE(answer.value("error", "").find(c.error_part), std::string::npos) << answer.dump();
  }
  // Every refusal leaves the data root empty, and the other host is never contacted, so these
  // checks happen before anything is fetched.
  EXPECT_EQ(tree(root()), std::vector<std::string>{});
  EXPECT_EQ(files.total_count(), 0u);
}

TEST_F(FileDownloadsTest, ModpackZipUnpacksIntoModsAndLeavesNoScratch) {
  // The climbing and absolute entries are skipped without failing the install, and the explicit
  // folder entry "sub/" is created along with its file.
  files.on_get("/pack.zip", Reply::bytes(zip_bytes({{"a.jar", "A"}, {"sub/", ""}, {"sub/b.jar", "B"},
                                                    {"../evil.txt", "x"}, {"/abs.txt", "x"}})));
  Json answer = download(std::string(kFiles) + "/pack.zip", "pack.zip", "modpack");
  EXPECT_EQ(answer, (Json{{"success", true}, {"path", (root() / "mods").string()}}));
  EXPECT_EQ(tree(root()), (std::vector<std::string>{"mods/a.jar", "mods/sub/b.jar"}));
  // The scratch folder the zip was downloaded into is gone after success.
  EXPECT_FALSE(fs::exists(root() / "temp"));

  // Files already there are replaced, a link too, never written through.
  testkit::TempDir outside;
  testkit::write_file(outside / "victim.jar", "kurban");
  // A link inside mods pointing at a file outside it; installing a jar of that name must replace
  // the link, not write through it.
  fs::create_symlink(outside / "victim.jar", root() / "mods/link.jar");
  files.on_get("/again.zip", Reply::bytes(zip_bytes({{"a.jar", "A2"}, {"link.jar", "L"}})));
  Json again = download(std::string(kFiles) + "/again.zip", "again.zip", "modpack");
  EXPECT_EQ(again["success"], true) << again.dump();
  EXPECT_EQ(testkit::read_file(root() / "mods/a.jar"), "A2");
  EXPECT_FALSE(fs::is_symlink(root() / "mods/link.jar"));
  EXPECT_EQ(testkit::read_file(root() / "mods/link.jar"), "L");
  EXPECT_EQ(testkit::read_file(outside / "victim.jar"), "kurban");

  files.on_get("/broken.zip", Reply::bytes("PK not really"));
  // An answer that starts like a zip but is not one fails, and the scratch folder is still
  // removed.
  Json broken = download(std::string(kFiles) + "/broken.zip", "broken.zip", "modpack");
  EXPECT_EQ(broken["success"], false);
  EXPECT_FALSE(fs::exists(root() / "temp"));
}

// The body goes to disk as it arrives: with half of it sent, a good part already lies in a file.
TEST_F(FileDownloadsTest, DownloadsStreamToDiskInsteadOfMemory) {
  // Eight MiB of noise keeps the archive about as large as its content, so a quarter of the body
  // is a real amount of data.
  const std::string content = noise(8 << 20);
  const std::string body = testkit::RawZip().file("big.jar", content).bytes();
  bool on_disk_midway = false;
  // The fake calls midway with half the body sent and waits for it to return. The hook then polls
  // for up to 30 seconds for a file under temp holding at least a quarter of the body.
  files.on_get("/big.zip", Reply::bytes(body)).midway = [&] {
    on_disk_midway = testkit::wait_until([&] { return largest_file_below(root() / "temp") >= body.size() / 4; },
                                         std::chrono::seconds(30));
  };
  Json answer = download(std::string(kFiles) + "/big.zip", "big.zip", "modpack");
  EXPECT_TRUE(on_disk_midway);
  EXPECT_EQ(answer, (Json{{"success", true}, {"path", (root() / "mods").string()}}));
  // Compared with EXPECT_TRUE so that a failure does not print eight MiB twice.
  EXPECT_TRUE(testkit::read_file(root() / "mods" / "big.jar") == content);
  EXPECT_EQ(tree(root() / "temp"), std::vector<std::string>{});
}

// A data root with something of every kind a pack could bend: jars of the names packs bring, a folder
// named like a jar, a link to a file and a link to a folder outside, files and folders of other modes.
void fill_data_root(const fs::path& root, const fs::path& outside) {
  for (int i = 0; i < 20; ++i) {
    // Makes n00.jar to n09.jar, then n10.jar to n19.jar.
    std::string name = (i < 10 ? "n0" : "n") + std::to_string(i) + ".jar";
    testkit::write_file(root / "mods" / name, "eski " + name);
  }
  // Unusual modes on a file and on a folder, so a run that changed them would show up in the tree
  // listings.
  fs::permissions(root / "mods/n07.jar", fs::perms::owner_read | fs::perms::owner_write);
  // zz.jar is a folder holding a file, so a pack that brings a jar of that name runs into a
  // folder.
  testkit::write_file(root / "mods/zz.jar/inside.txt", "klasör");
  testkit::write_file(outside / "victim.jar", "kurban");
  fs::create_symlink(outside / "victim.jar", root / "mods/link.jar");
  fs::create_directories(outside / "shaders");
  // shaderpacks is a link to a folder outside the data root.
  fs::create_symlink(outside / "shaders", root / "shaderpacks");
  testkit::write_file(root / "options.txt", "fov:70");
  fs::permissions(root / "options.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  testkit::write_file(root / "config/c.toml", "a=1");
  fs::permissions(root / "config", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  fs::create_directories(root / "resourcepacks");
}

// Catches the technical texts (the debug log's "[Failure] ..." lines) while it lives.
class TechnicalLines {
 public:
  // The install runs on other threads, so captured lines go under a mutex. The destructor clears
  // the hook, so later tests do not call into a destroyed object.
  TechnicalLines() {
    failure_text::set_technical_log([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~TechnicalLines() { failure_text::set_technical_log(nullptr); }
  bool any_holds(std::string_view part) {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(lines_, [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Whether path lies in folder, the links on the way to its own name followed.
bool lies_in(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  // Only the parent is made canonical, so a link that is the path's own last component is not
  // followed.
  const fs::path place = fs::weakly_canonical(path.parent_path(), ec) / path.filename();
  const fs::path relative = place.lexically_relative(fs::weakly_canonical(folder, ec));
  // An empty relative path, or one that starts with "..", means the path lies outside the folder.
  return !relative.empty() && *relative.begin() != "..";
}

// Every move into folder or out of it fails as a rename across file systems does: folder stands for
// a mount of another file system.
commands::MoveHook crossing_at(const fs::path& folder) {
  return [folder](const fs::path& from, const fs::path& to) {
    // A move that stays on one side of the folder gets no injected error.
    if (lies_in(from, folder) == lies_in(to, folder)) return std::error_code();
    return std::make_error_code(std::errc::cross_device_link);
  };
}

// Injects an I/O error into any move whose target is named name, wherever it lies.
commands::MoveHook failing_moves_to(const std::string& name) {
  return [name](const fs::path&, const fs::path& to) {
    return to.filename() == name ? std::make_error_code(std::errc::io_error) : std::error_code();
  };
}

// The first hook's error wins. A null hook counts as returning no error, so either(x, disk.hook())
// works when the disk is real and its hook is null.
commands::MoveHook either(const commands::MoveHook& first, const commands::MoveHook& second) {
  return [first, second](const fs::path& from, const fs::path& to) {
    if (std::error_code ec = first ? first(from, to) : std::error_code()) return ec;
    return second ? second(from, to) : std::error_code();
  };
}

// A folder on another file system than the test's temporary folders, as a user's mods kept on another
// disk: in /dev/shm when that is one. Else a folder beside them, and hook() makes every move into it
// or out of it fail as the kernel would across file systems.
class OtherDisk {
 public:
  OtherDisk() {
    struct stat shm {}, tmp {};
    // Two different device ids mean /dev/shm really is another file system here.
    real_ = ::stat("/dev/shm", &shm) == 0 && ::stat(fs::temp_directory_path().c_str(), &tmp) == 0 &&
            shm.st_dev != tmp.st_dev;
    // A random suffix keeps parallel runs apart in the shared /dev/shm.
    path_ = real_ ? fs::path("/dev/shm") / ("zarno-test-" + std::to_string(std::random_device()())) : stand_in_.path();
    fs::create_directories(path_);
  }
  ~OtherDisk() {
    std::error_code ec;
    // Only the folder made in /dev/shm is removed here.
    if (real_) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // On a real second file system no hook is needed, because the kernel refuses the cross-device
  // rename itself.
  commands::MoveHook hook() const { return real_ ? commands::MoveHook() : crossing_at(path_); }

 private:
  testkit::TempDir stand_in_;
  bool real_ = false;
  fs::path path_;
};

// What a case expects at a path after the install besides a file's content.
const std::string kFolder = "<klasör>";
const std::string kGone = "<yok>";

// A placement's private folder under one name, as its random part differs from run to run.
std::string without_random_part(std::string path) {
  for (std::string_view mark : {".zarno-eski-", ".zarno-yeni-"}) {
    // Replaces the six characters after each mark with XXXXXX; a backup folder named with a mark
    // and "a1B2c3" lists under the mark and "XXXXXX", so lists from different runs match.
    for (auto at = path.find(mark); at != std::string::npos; at = path.find(mark, at + 1)) {
      path.replace(at + mark.size(), 6, "XXXXXX");
    }
  }
  return path;
}

// A modpack of either kind goes in whole or not at all. Whatever it is refused for, and whenever, the
// data root keeps every byte, mode and link it had and nothing outside changes; a pack that goes in
// changes only what it brings, also through the user's own links and onto other file systems. No
// scratch folder stays, and the answer names the reason in Turkish, never in the zip library's words.
TEST_F(FileDownloadsTest, PacksChangeTheDataRootWhollyOrNotAtAll) {
  testkit::TempDir outside;
  OtherDisk disk;
  TechnicalLines technical;
  const std::vector<std::pair<std::string, fs::path>> trees = {
      {"root", root()}, {"outside", outside.path()}, {"disk", disk.path()}};
  // Lists all three trees, keyed by tree prefix and normalized path. The listing lines carry kind,
  // mode, size and hash, which are what the comparisons below look at.
  auto everything = [&] {
    std::map<std::string, std::string> all;
    for (const auto& [prefix, folder] : trees) {
      for (const auto& [path, line] : testkit::tree_listing(folder)) {
        all[prefix + "/" + without_random_part(path)] = line;
      }
    }
    return all;
  };
  // Empties each tree but keeps the folder itself, then rebuilds the data root, so every case
  // starts from the same state.
  auto reset = [&] {
    for (const auto& [prefix, folder] : trees) {
      fs::create_directories(folder);
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    }
    fill_data_root(root(), outside.path());
  };
  // The user keeps the data root's mods elsewhere and links them in.
  auto link_mods_to = [&](const fs::path& place) {
    return [&, place] {
      // copy_symlinks keeps link.jar a link in the copy instead of copying the victim's content.
      fs::copy(root() / "mods", place, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      fs::remove_all(root() / "mods");
      fs::create_symlink(place, root() / "mods");
    };
  };

  reset();
  // Every n*.jar name with the new content "yeni", so the first case replaces twenty existing jars
  // before it reaches the folder zz.jar. substr(5) strips the leading "mods/".
  std::vector<std::pair<std::string, std::string>> jars;
  for (const auto& [name, listed] : testkit::tree_listing(root())) {
    if (name.starts_with("mods/n")) jars.emplace_back(name.substr(5), "yeni");
  }
  auto with = [](std::vector<std::pair<std::string, std::string>> entries,
                 std::vector<std::pair<std::string, std::string>> more) {
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
  };
  auto with_bad_crc = [](testkit::RawZip zip) {
    // The replacement has the same length, so the zip stays well formed while its stored CRC no
    // longer matches the data.
    std::string bytes = zip.file("second.jar", "second jar").bytes();
    bytes.replace(bytes.find("second jar"), 10, "second JAR");  // the stored CRC no longer matches
    return bytes;
  };
  for (const std::string name : {"idx.jar", "n00.jar", "zz.jar", "a.jar"}) {
    // Content for the indexed files; idx.jar should never be requested, as the last check of the
    // test shows.
    cdn.on_get("/data/" + name, Reply::bytes("yeni " + name));
  }
  auto indexed = [](const std::string& name) {
    return pack_file("mods/" + name, std::string(kCdn) + "/data/" + name, "yeni " + name);
  };
  // The cut-short case downloads from this route; one MiB of noise makes the truncation cut into
  // file data.
  files.on_get("/cut.zip", Reply::bytes(zip_bytes({{"a.jar", noise(1 << 20)}}))).failure = fakes::Failure::truncate;

  // A second install that starts while the first waits at its last move, which then fails.
  files.on_get("/meanwhile.zip", Reply::bytes(zip_bytes({{"n00.jar", "yeni B"}, {"b.jar", "yeni B"}})));
  std::thread meanwhile;
  Json meanwhile_answer;
  std::atomic<bool> meanwhile_answered = false;
  // Acts only on the move to zzz.jar. It starts the second install and waits until that install
  // has fetched its zip, then checks that it does not answer within a second, which shows it waits
  // for this placement. Then it fails the move, so this install rolls back and the second one goes
  // in afterwards.
  auto held_then_failing = [&](const fs::path&, const fs::path& to) {
    if (to.filename() != "zzz.jar") return std::error_code();
    meanwhile = std::thread([&] {
      meanwhile_answer = download(std::string(kFiles) + "/meanwhile.zip", "meanwhile.zip", "modpack");
      meanwhile_answered = true;
    });
    EXPECT_TRUE(testkit::wait_until([&] { return files.count("/meanwhile.zip") == 1; }));  // fetched meanwhile
    EXPECT_FALSE(testkit::wait_until([&] { return meanwhile_answered.load(); }, std::chrono::seconds(1)));
    return std::make_error_code(std::errc::io_error);
  };
  // Every put-back fails but that of mods/n00.jar.
  auto put_backs_failing = [&](const fs::path& from, const fs::path& to) {
    // The move of z.zip fails, which starts the rollback. Every put-back, meaning a move out of a
    // backup folder, then fails except the one for n00.jar. So options.txt and c.toml keep their
    // new content and their old files stay in backup folders.
    if (to == root() / "resourcepacks/z.zip") return std::make_error_code(std::errc::io_error);
    const bool put_back = from.parent_path().filename().string().starts_with(".zarno-eski-");
    return put_back && to.filename() != "n00.jar" ? std::make_error_code(std::errc::io_error) : std::error_code();
  };
  // The name is 304 bytes, longer than the 255-byte name limit of common Linux file systems.
  const std::string long_name = std::string(300, 'n') + ".jar";

  struct Case {
    std::string name;
    std::string type;  // "modpack", "mrpack", or a plain "mod"
    std::string pack;  // empty: the download cut short
    std::string error_part;  // empty: the pack goes in
    std::map<std::string, std::string> changed = {};  // by tree and path: a file's content, kFolder or kGone
    // setup runs after reset, before the "before" listing. The hook is in force only during the
    // download, and finish runs once the answer is back, before the hook is cleared.
    std::function<void()> setup = {};
    commands::MoveHook hook = {};
    std::function<void()> finish = {};
  };
  const std::vector<Case> cases = {
      {"zip: a jar where a folder stands, after jars that exist", "modpack",
       zip_bytes(with(jars, {{"new.jar", "yeni"}, {"sub/", ""}, {"link.jar", "yeni"}, {"zz.jar", "yeni"}})),
       "Modpaket dosyası bir klasörün yerine yazılamaz: mods/zz.jar"},
      {"zip: a folder where a jar stands", "modpack", zip_bytes({{"new.jar", "yeni"}, {"n05.jar/x.txt", "x"}}),
       "Modpaket bir dosyanın yerine klasör açamaz: mods/n05.jar"},
      {"zip: an entry failing its CRC", "modpack", with_bad_crc(testkit::RawZip().file("n00.jar", "yeni")),
       "Arşivdeki dosya çıkarılamadı (second.jar): arşiv bozuk veya okunamıyor"},
      {"zip: not an archive", "modpack", "PK not really", "Arşiv açılamadı: arşiv bozuk veya okunamıyor"},
      {"zip: a compression bomb", "modpack", zip_bytes({{"a.jar", "A"}, {"zeros.bin", std::string(16 << 20, '\0')}}),
       "sıkıştırma bombası olabilir): zeros.bin"},
      {"zip: a download cut short", "modpack", "", "cut.zip"},
      {"zip: a file, then a folder of its name", "modpack",
       zip_bytes({{"new.jar", "yeni"}, {"a.jar", "A"}, {"a.jar/b.txt", "B"}}),
       "Arşivdeki dosya çıkarılamadı (a.jar/b.txt): yolun bir parçası klasör değil"},
      {"zip: a folder, then a file of its name", "modpack", zip_bytes({{"a.jar/b.txt", "B"}, {"a.jar", "A"}}),
       "Arşivdeki dosya çıkarılamadı (a.jar): bu bir klasör"},
      {"zip: a name too long", "modpack", zip_bytes({{"new.jar", "yeni"}, {long_name, "x"}}),
       "Arşivdeki dosya çıkarılamadı (" + long_name + "): dosya adı çok uzun"},
      {"zip: names a Windows archiver wrote", "modpack",
       zip_bytes({{"sub\\", ""}, {"sub\\b.jar", "B"}, {"./dot.jar", "D"}, {"..\\evil.jar", "x"}, {"\\abs.jar", "x"},
                  {"sub\\..\\..\\up.jar", "x"}}),
       "",
       {{"root/mods/sub", kFolder}, {"root/mods/sub/b.jar", "B"}, {"root/mods/dot.jar", "D"}}},
      {"zip: mods/ is the user's link to a folder on another disk", "modpack",
       zip_bytes({{"n00.jar", "yeni"}, {"new.jar", "yeni"}, {"link.jar", "yeni"}}), "",
       {{"disk/mods/n00.jar", "yeni"}, {"disk/mods/new.jar", "yeni"}, {"disk/mods/link.jar", "yeni"}},
       link_mods_to(disk.path() / "mods"), disk.hook()},
      {"zip: mods/ on another disk, its last move failing", "modpack",
       zip_bytes({{"n00.jar", "yeni"}, {"new/c.jar", "yeni"}, {"link.jar", "yeni"}, {"zzz.jar", "yeni"}}),
       "Modpaket dosyası yerine konamadı (mods/zzz.jar): disk okuma/yazma hatası", {},
       link_mods_to(disk.path() / "mods"), either(failing_moves_to("zzz.jar"), disk.hook())},
      {"zip: mods/ is a mount of another file system", "modpack",
       zip_bytes({{"n00.jar", "yeni"}, {"new/c.jar", "yeni"}}), "",
       {{"root/mods/n00.jar", "yeni"}, {"root/mods/new", kFolder}, {"root/mods/new/c.jar", "yeni"}}, {},
       crossing_at(root() / "mods")},
      {"zip: mods/ linked on the same disk, its last move failing", "modpack",
       zip_bytes({{"n00.jar", "yeni"}, {"link.jar", "yeni"}, {"new.jar", "yeni"}, {"sub/b.jar", "yeni"},
                  {"zzz.jar", "yeni"}}),
       "Modpaket dosyası yerine konamadı (mods/zzz.jar): disk okuma/yazma hatası", {},
       link_mods_to(outside.path() / "mods"), failing_moves_to("zzz.jar")},
      {"zip: another install while this one's last move waits and fails", "modpack",
       zip_bytes({{"n00.jar", "yeni A"}, {"a.jar", "yeni A"}, {"zzz.jar", "yeni A"}}),
       "Modpaket dosyası yerine konamadı (mods/zzz.jar): disk okuma/yazma hatası",
       {{"root/mods/n00.jar", "yeni B"}, {"root/mods/b.jar", "yeni B"}}, {}, held_then_failing,
       [&] {
         // The second install's thread is joined before its answer is read.
         if (meanwhile.joinable()) meanwhile.join();
         EXPECT_EQ(meanwhile_answer["success"], true) << meanwhile_answer.dump();
       }},
      {"mod: a plain mod into mods/ on another disk", "mod", "yeni jar", "", {{"disk/mods/plain.jar", "yeni jar"}},
       link_mods_to(disk.path() / "mods"), disk.hook()},
      {"mrpack: an override inside options.txt", "mrpack",
       mrpack({indexed("idx.jar")}, {{"options.txt/evil.txt", "x"}}),
       "Modpaket izin verilmeyen bir yeri değiştirmek istiyor: options.txt/evil.txt"},
      {"mrpack: an override breaking a rule after good files", "mrpack",
       mrpack({indexed("idx.jar"), indexed("n00.jar")}, {{"mods/ov.jar", "x"}, {"versions/x.json", "{}"}}),
       "Modpaket izin verilmeyen bir yeri değiştirmek istiyor: versions/x.json"},
      {"mrpack: a client override under an index file", "mrpack",
       mrpack({indexed("n00.jar"), indexed("a.jar")}, {}, {{"mods/a.jar/x.txt", "x"}}),
       "Modpaket aynı yere hem dosya hem klasör koymak istiyor: mods/a.jar"},
      {"mrpack: an index file where a folder stands", "mrpack", mrpack({indexed("n00.jar"), indexed("zz.jar")}),
       "Modpaket dosyası bir klasörün yerine yazılamaz: mods/zz.jar"},
      {"mrpack: an override where a file stands", "mrpack",
       mrpack({indexed("n00.jar")}, {{"config/c.toml/x.txt", "x"}, {"config/new.toml", "x"}}),
       "Modpaket bir dosyanın yerine klasör açamaz: config/c.toml"},
      {"mrpack: an override file, then a folder of its name", "mrpack",
       mrpack({indexed("n00.jar")}, {{"config/x", "x"}, {"config/x/y", "y"}}),
       "Arşivdeki dosya çıkarılamadı (overrides/config/x/y): yolun bir parçası klasör değil"},
      {"mrpack: an override folder, then a file of its name", "mrpack",
       mrpack({indexed("n00.jar")}, {{"config/x/y", "y"}, {"config/x", "x"}}),
       "Arşivdeki dosya çıkarılamadı (overrides/config/x): bu bir klasör"},
      {"mrpack: an override through the user's linked folder", "mrpack",
       mrpack({indexed("n00.jar")}, {{"shaderpacks/s.zip", "x"}}), "",
       {{"root/mods/n00.jar", "yeni n00.jar"}, {"outside/shaders/s.zip", "x"}}},
      {"mrpack: an override failing its CRC", "mrpack",
       with_bad_crc(testkit::RawZip()
                        .file("modrinth.index.json", Json{{"files", Json::array({indexed("n00.jar")})}}.dump())
                        .file("overrides/config/new.toml", "x")),
       "Arşivdeki dosya çıkarılamadı (second.jar): arşiv bozuk veya okunamıyor"},
      {"mrpack: a move failing and the put-backs failing too", "mrpack",
       mrpack({indexed("n00.jar")},
              {{"config/c.toml", "yeni c"}, {"options.txt", "yeni options"}, {"resourcepacks/z.zip", "z"}}),
       "Modpaket dosyası yerine konamadı (resourcepacks/z.zip): disk okuma/yazma hatası; önceki hali geri "
       "konulamadı: options.txt (disk okuma/yazma hatası; eski dosya şurada saklandı: " +
           (root() / ".zarno-eski-").string(),
       {{"root/options.txt", "yeni options"}, {"root/.zarno-eski-XXXXXX", kFolder},
        {"root/.zarno-eski-XXXXXX/options.txt", "fov:70"}, {"root/config/c.toml", "yeni c"},
        {"root/config/.zarno-eski-XXXXXX", kFolder}, {"root/config/.zarno-eski-XXXXXX/c.toml", "a=1"}},
       {}, put_backs_failing},
      {"mrpack: scratch a killed run left", "mrpack", mrpack({indexed("a.jar")}), "",
       {{"root/mods/a.jar", "yeni a.jar"}, {"root/temp", kGone}, {"root/temp_mrpack", kGone}},
       [&] {
         // Scratch a killed run could leave; a successful install must remove both folders.
         testkit::write_file(root() / "temp/download-Xy12Ab/big.zip", "yarım");
         testkit::write_file(root() / "temp_mrpack/pack-Xy12Ab/pack/modrinth.index.json", "{}");
       }},
  };
  for (const Case& c : cases) {
    reset();
    if (c.setup) c.setup();
    auto before = everything();
    // Only "modpack" downloads from the other host; mrpack and plain mods come from the CDN.
    const bool from_files = c.type == "modpack";
    const std::string file = c.type == "mrpack" ? "p.mrpack" : from_files ? "p.zip" : "plain.jar";
    // Each case gets its own route, taken from its index, so a later case never receives an
    // earlier case's body; the cut-short case uses /cut.zip.
    const std::string route = c.pack.empty() ? "/cut.zip" : "/cases/" + std::to_string(&c - cases.data()) + "/" + file;
    if (!c.pack.empty()) (from_files ? files : cdn).on_get(route, Reply::bytes(c.pack));
    commands::set_move_hook_for_tests(c.hook);
    // The file name passed is the route's last segment.
    Json answer = download(std::string(from_files ? kFiles : kCdn) + route, route.substr(route.rfind('/') + 1), c.type);
    if (c.finish) c.finish();
    commands::set_move_hook_for_tests(nullptr);
    const std::string error = answer.value("error", "");
    // An empty error_part means the install must succeed; find("") matches at 0, so the next check
    // then passes too.
    EXPECT_EQ(answer["success"], c.error_part.empty()) << c.name << ": " << error;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    // The zip library's word "CRC" must never reach the answer.
    EXPECT_EQ(error.find("CRC"), std::string::npos) << c.name << ": " << error;
    auto after = everything();
    // For each expected change, drops the path and everything below it from the "before" listing
    // and checks it in the "after" listing. Whatever remains must then be identical, covering
    // modes, links and the trees outside the data root.
    for (const auto& [path, expected] : c.changed) {
      auto at_or_below = [&](const auto& item) { return item.first == path || item.first.starts_with(path + "/"); };
      std::erase_if(before, at_or_below);
      if (expected == kGone) {
        EXPECT_FALSE(std::ranges::any_of(after, at_or_below)) << c.name << ": " << path;
        continue;
      }
      auto found = after.find(path);
      if (found == after.end()) {
        ADD_FAILURE() << c.name << ": " << path << " is missing";
        continue;
      }
      // Folders are matched by "kind 2 ", files by size and SHA-256; "yeni" gives " size 4 sha256
      // " followed by the hash of those four bytes.
      const std::string shape = expected == kFolder ? "kind 2 " : " size " + std::to_string(expected.size()) +
                                                                      " sha256 " + digest::sha256_hex(expected);
      EXPECT_NE(found->second.find(shape), std::string::npos) << c.name << ": " << path << " " << found->second;
      after.erase(found);
    }
    EXPECT_EQ(after, before) << c.name;
    EXPECT_FALSE(fs::exists(root() / "temp")) << c.name;
    EXPECT_FALSE(fs::exists(root() / "temp_mrpack")) << c.name;
  }
  // The zip library's own words went to the technical log instead, and the debug log says where a
  // file that could not be put back waits.
  EXPECT_TRUE(technical.any_holds("[Failure] arşiv bozuk veya okunamıyor: CRC error (second.jar in "));
  EXPECT_NE(testkit::read_file(home.home() / "zarno-debug.log")
                .find("; the earlier file is kept at " + (root() / ".zarno-eski-").string()),
            std::string::npos);
  // The rules are checked before any of a pack's files is fetched.
  EXPECT_EQ(cdn.count("/data/idx.jar"), 0u);
}

TEST_F(FileDownloadsTest, ModrinthPackWithGoodHashesInstalls) {
  cdn.on_get("/data/a.jar", Reply::bytes("jar A"));
  cdn.on_get("/data/c.json", Reply::bytes("{}"));
  Json only_sha1 = pack_file("config/c.json", std::string(kCdn) + "/data/c.json", "{}");
  // An entry with only SHA-1 is still accepted.
  only_sha1["hashes"].erase("sha512");
  std::vector<Json> index({pack_file("mods/a.jar", std::string(kCdn) + "/data/a.jar", "jar A"), only_sha1,
                            {{"path", "mods/skipped.jar"}, {"downloads", Json::array()}}});
  Json answer = install_pack(mrpack(index, {{"options.txt", "fov:90"}, {"config/x.toml", "x=1"}}));
  // An mrpack answers with the data root itself, because its overrides land all over it.
  EXPECT_EQ(answer, (Json{{"success", true}, {"path", root().string()}}));
  EXPECT_EQ(tree(root()),
            (std::vector<std::string>{"config/c.json", "config/x.toml", "mods/a.jar", "options.txt"}));
  EXPECT_EQ(testkit::read_file(root() / "mods/a.jar"), "jar A");

  // A pack without an index still brings its overrides.
  Json overrides_only = install_pack(zip_bytes({{"overrides/shaderpacks/s.zip", "S"}}), "/packs/o.mrpack");
  EXPECT_EQ(overrides_only["success"], true);
  EXPECT_TRUE(fs::exists(root() / "shaderpacks/s.zip"));
  EXPECT_FALSE(fs::exists(root() / "temp"));
  EXPECT_FALSE(fs::exists(root() / "temp_mrpack"));
}

// What the format says of the client: server-only files stay out, the client's overrides win over the
// shared ones, and every address of a file is tried in turn, each checked.
TEST_F(FileDownloadsTest, ModrinthPackInstallsWhatTheClientNeeds) {
  cdn.on_get("/data/server.jar", Reply::bytes("server"));
  cdn.on_get("/data/optional.jar", Reply::bytes("optional"));
  cdn.on_get("/data/bad.jar", Reply::bytes("tampered"));
  cdn.on_get("/data/good.jar", Reply::bytes("good"));
  files.on_get("/evil.jar", Reply::bytes("good"));
  Json server_only = pack_file("mods/server.jar", std::string(kCdn) + "/data/server.jar", "server");
  server_only["env"] = {{"client", "unsupported"}, {"server", "required"}};
  Json optional = pack_file("mods/optional.jar", std::string(kCdn) + "/data/optional.jar", "optional");
  optional["env"] = {{"client", "optional"}, {"server", "unsupported"}};
  Json mirrored = pack_file("mods/good.jar", "", "good");
  // The addresses are a 404, a body that fails its hash, a foreign host, a non-string and a good
  // one. The counts below show each CDN address tried once in turn, the foreign one never
  // requested, and the number skipped.
  mirrored["downloads"] = {std::string(kCdn) + "/data/gone.jar", std::string(kCdn) + "/data/bad.jar",
                           std::string(kFiles) + "/evil.jar", 7, std::string(kCdn) + "/data/good.jar"};
  Json answer = install_pack(mrpack({server_only, optional, mirrored},
                                    {{"config/a.txt", "shared"}, {"options.txt", "fov:70"}},
                                    {{"config/a.txt", "client"}, {"config/b.txt", "client only"}}));
  EXPECT_EQ(answer, (Json{{"success", true}, {"path", root().string()}}));
  EXPECT_EQ(tree(root()), (std::vector<std::string>{"config/a.txt", "config/b.txt", "mods/good.jar",
                                                    "mods/optional.jar", "options.txt"}));
  EXPECT_EQ(testkit::read_file(root() / "mods/good.jar"), "good");
  EXPECT_EQ(testkit::read_file(root() / "config/a.txt"), "client");
  // options.txt comes from the shared overrides, since the client overrides do not bring one.
  EXPECT_EQ(testkit::read_file(root() / "options.txt"), "fov:70");
  EXPECT_EQ(cdn.count("/data/server.jar"), 0u);
  EXPECT_EQ(cdn.count("/data/gone.jar"), 1u);
  EXPECT_EQ(cdn.count("/data/bad.jar"), 1u);
  EXPECT_EQ(files.count("/evil.jar"), 0u);
}

TEST_F(FileDownloadsTest, UnsafeOrUnverifiedPacksInstallNothingAndSayWhy) {
  const std::string good_url = std::string(kCdn) + "/data/a.jar";
  cdn.on_get("/data/a.jar", Reply::bytes("jar A"));
  // The foreign host serves the right content, so only the host rule can refuse it.
  files.on_get("/evil.jar", Reply::bytes("jar A"));
  const Json good = pack_file("mods/a.jar", good_url, "jar A");
  Json wrong_hash = pack_file("mods/b.jar", good_url, "jar B");
  Json no_hash = pack_file("mods/b.jar", good_url, "jar A");
  no_hash.erase("hashes");
  struct Case {
    std::string name;
    std::string pack;
    std::string error_part;
  };
  const std::vector<Case> cases = {
      {"wrong hash", mrpack({good, wrong_hash}), "doğrulanamadı"},
      {"no hash", mrpack({good, no_hash}), "özeti"},
      {"absolute", mrpack({good, pack_file("/tmp/x.jar", good_url, "jar A")}), "/tmp/x.jar"},
      {"climbing", mrpack({good, pack_file("../outside.jar", good_url, "jar A")}), "outside.jar"},
      {"climbing inside", mrpack({good, pack_file("mods/../../x", good_url, "jar A")}), "mods/../../x"},
      {"root file", mrpack({good, pack_file("launcher_profiles.json", good_url, "jar A")}), "launcher_profiles"},
      {"bare folder", mrpack({good, pack_file("mods", good_url, "jar A")}), "izin verilmeyen"},
      {"foreign host", mrpack({good, pack_file("mods/e.jar", std::string(kFiles) + "/evil.jar", "jar A")}),
       "files.example"},
      {"plain http", mrpack({good, pack_file("mods/e.jar", "http://cdn.modrinth.com/data/a.jar", "jar A")}),
       "http://"},
      {"override at the root", mrpack({good}, {{"versions/x.json", "{}"}}), "versions"},
      {"client override at the root", mrpack({good}, {}, {{"versions/x.json", "{}"}}), "versions"},
      {"broken index", zip_bytes({{"modrinth.index.json", "{bozuk"}, {"overrides/options.txt", "x"}}), "JSON"},
  };
  // Every case fails with nothing written, so the whole index and every override are checked
  // before anything is placed.
  for (const Case& c : cases) {
    Json answer = install_pack(c.pack);
    EXPECT_EQ(answer["success"], false) << c.name;
    EXPECT_NE(answer.value("error", "").find(c.error_part), std::string::npos) << c.name << ": " << answer.dump();
    EXPECT_EQ(tree(root()), std::vector<std::string>{}) << c.name;
  }
  EXPECT_EQ(files.count("/evil.jar"), 0u);
}

TEST_F(FileDownloadsTest, PackFileThatCannotBeFetchedFailsTheInstall) {
  cdn.on_get("/data/a.jar", Reply::bytes("jar A"));
  Json answer = install_pack(mrpack({pack_file("mods/a.jar", std::string(kCdn) + "/data/a.jar", "jar A"),
                                     pack_file("mods/gone.jar", std::string(kCdn) + "/data/gone.jar", "x")}));
  EXPECT_EQ(answer["success"], false);
  // The error names the pack path of the file that could not be fetched, and "a.jar", already
  // fetched, does not stay behind.
  EXPECT_NE(answer["error"].get<std::string>().find("mods/gone.jar: HTTP 404"), std::string::npos);
  EXPECT_EQ(tree(root()), std::vector<std::string>{});
}

TEST_F(FileDownloadsTest, TwoPacksAtOnceDoNotShareFiles) {
  for (const std::string name : {"one", "two"}) {
    // The 150 ms delay keeps both installs fetching at the same time.
    cdn.on_get("/data/" + name + ".jar", Reply::bytes(name)).delay = std::chrono::milliseconds(150);
    cdn.on_get("/packs/" + name + ".mrpack",
               Reply::bytes(mrpack({pack_file("mods/" + name + ".jar", std::string(kCdn) + "/data/" + name + ".jar", name)},
                                   {{"config/" + name + ".txt", name}})));
  }
  Json first, second;
  // Both downloads use the same file name, so they must each get their own scratch space.
  std::thread other([&] { first = download(std::string(kCdn) + "/packs/one.mrpack", "pack.mrpack", "mrpack"); });
  second = download(std::string(kCdn) + "/packs/two.mrpack", "pack.mrpack", "mrpack");
  other.join();
  EXPECT_EQ(first["success"], true) << first.dump();
  EXPECT_EQ(second["success"], true) << second.dump();
  EXPECT_EQ(tree(root()), (std::vector<std::string>{"config/one.txt", "config/two.txt", "mods/one.jar", "mods/two.jar"}));
}

TEST_F(FileDownloadsTest, ZipBombsAndLinksAreRefusedBeforeAnythingIsWritten) {
  testkit::TempDir dir;
  testkit::write_zip(dir / "bomb.zip", {{"a.txt", "small"}, {"zeros.bin", std::string(8 << 20, '\0')}});
  // Eight MiB of zeros compress to under 100 KB, a ratio far above the default limit.
  EXPECT_LT(fs::file_size(dir / "bomb.zip"), 100'000u);
  // Many small entries that each pass, but not together.
  std::vector<std::pair<std::string, std::string>> spread;
  // Sixteen one-MiB entries each stay under the limit alone, but their total trips it; that error
  // ends in ")." and names no entry.
  for (int i = 0; i < 16; ++i) spread.emplace_back("zeros" + std::to_string(i) + ".bin", std::string(1 << 20, '\0'));
  testkit::write_zip(dir / "spread.zip", spread);
  // The third argument stores "link" as a symbolic link pointing at /etc/passwd.
  testkit::write_zip(dir / "link.zip", {{"a.txt", "small"}, {"link", "/etc/passwd"}}, {"link"});
  struct Case {
    std::string archive;
    zipfile::ExtractLimits limits;
    std::string error_part;
  };
  const std::vector<Case> cases = {
      {"bomb.zip", {.max_total_bytes = 1 << 20, .max_ratio = 10'000}, "açılmış boyutu"},
      {"bomb.zip", {}, "sıkıştırma bombası olabilir): zeros.bin"},
      {"spread.zip", {}, "sıkıştırma bombası olabilir)."},
      {"link.zip", {}, "link"},
  };
  for (const Case& c : cases) {
    Status refused = zipfile::extract_zip_to_dir(dir / c.archive, dir / "out", c.limits);
    ASSERT_FALSE(refused.ok()) << c.archive;
    EXPECT_NE(refused.error().find(c.error_part), std::string::npos) << c.archive << ": " << refused.error();
    EXPECT_EQ(tree(dir / "out"), std::vector<std::string>{}) << c.archive;
  }

  // Within the limits the same archive unpacks, and a link already in the target is replaced.
  fs::create_symlink(dir / "elsewhere.txt", dir / "out" / "a.txt");
  // Raising the ratio limit lets the same archive unpack.
  ASSERT_TRUE(zipfile::extract_zip_to_dir(dir / "bomb.zip", dir / "out", {.max_ratio = 10'000}).ok());
  EXPECT_FALSE(fs::is_symlink(dir / "out" / "a.txt"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere.txt"));
  EXPECT_EQ(fs::file_size(dir / "out" / "zeros.bin"), 8u << 20);
}

TEST_F(FileDownloadsTest, CustomFilesByKind) {
  testkit::TempDir picked;
  testkit::write_file(picked / "Pack.ZIP", "zip");
  testkit::write_file(picked / "mod.jar.zip", "zip2");
  testkit::write_file(picked / "Sodium.JAR", "jar");
  testkit::write_file(picked / "notes.txt", "txt");

  // The kind comes from the last extension, in any letter case: ".ZIP" and ".jar.zip" are resource
  // packs, ".JAR" is a mod.
  EXPECT_EQ(commands::handle_install_custom_file((picked / "Pack.ZIP").string()),
            (Json{{"success", true}, {"type", "Resource Pack"}, {"filename", "Pack.ZIP"}}));
  EXPECT_EQ(commands::handle_install_custom_file((picked / "mod.jar.zip").string())["type"], "Resource Pack");
  EXPECT_EQ(commands::handle_install_custom_file((picked / "Sodium.JAR").string())["type"], "Mod");
  EXPECT_EQ(commands::handle_install_custom_file((picked / "notes.txt").string()),
            (Json{{"success", false}, {"message", "Desteklenmeyen dosya türü (.jar veya .zip seçin)"}}));
  EXPECT_EQ(commands::handle_install_custom_file((picked / "yok.jar").string()),
            (Json{{"success", false}, {"message", "Dosya bulunamadı"}}));
  // A folder counts as not found, just as a missing file does.
  EXPECT_EQ(commands::handle_install_custom_file(picked.path().string())["message"], "Dosya bulunamadı");

  // An existing file is replaced; a link in its place is replaced too, never written through.
  testkit::write_file(picked / "Sodium.JAR", "jar v2");
  fs::remove(root() / "mods" / "Sodium.JAR");
  // The link points at a file that does not exist, and installing over it must not create that
  // file.
  fs::create_symlink(picked / "victim.txt", root() / "mods" / "Sodium.JAR");
  EXPECT_EQ(commands::handle_install_custom_file((picked / "Sodium.JAR").string())["success"], true);
  EXPECT_EQ(testkit::read_file(root() / "mods" / "Sodium.JAR"), "jar v2");
  EXPECT_FALSE(fs::exists(picked / "victim.txt"));
  EXPECT_EQ(tree(root()), (std::vector<std::string>{"mods/Sodium.JAR", "resourcepacks/Pack.ZIP",
                                                    "resourcepacks/mod.jar.zip"}));
}

}  // namespace
