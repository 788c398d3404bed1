/*
 * Tests the asset layer behind the custom-scheme page requests: embedded UI files, the ui folder
 * beside the executable that overrides them, data-root pictures served under local-file, content
 * types by suffix, the front-end config, the mod jars and the window icon. Most tests call
 * handle_protocol_request with a data root and an optional executable folder. They then check the
 * status, the body and the exact header set. Expected bodies are read from the checked-in source
 * tree, so each embedded copy must match its source file byte for byte. The LocalFiles fixture
 * builds a temporary data root with symlinks so the refusal rules can be traced case by case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/image.h"
#include "common/text.h"
#include "core/assets.h"
#include "network_config_values.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Binary assets (fonts, images, the icon) expect this one-day value of 86400 seconds. HTML, CSS,
// JavaScript and JSON expect kNoStore, and so do all local-file answers.
const std::string kCacheable = "public, max-age=86400";
const std::string kNoStore = "no-store";

// Reads the expected bytes straight from the source tree, so any drift between the embedded copy
// and the checked-in file fails the comparison.
std::string source_file(const std::string& relative) { return testkit::read_file(testkit::source_dir() / relative); }

std::string header(const assets::HttpResponse& response, std::string_view name) {
  const std::string* value = response.find_header(name);
  return value != nullptr ? *value : "<none>";
}

// Without an override folder: only the embedded files answer.
assets::HttpResponse embedded_request(std::string_view uri) {
  // The system temp folder stands in as the data root here; only the local-file route reads it,
  // and no caller of this helper goes through that route.
  return assets::handle_protocol_request(uri, fs::temp_directory_path(), std::nullopt);
}

// One row of the served-file table: the URI exactly as the page would send it, the source-tree
// path of the expected bytes, and the two expected header values.
struct ServedCase {
  std::string uri;
  std::string source;  // file whose bytes are served
  std::string content_type;
  std::string cache_control;
};

// The rows trace how the URI is normalised. Both the custom scheme and the http or https host form
// are accepted, with or without a host or slashes, and an empty path maps to index.html. Repeated
// leading slashes are dropped, a query such as "?v=3" is cut off, and "%2F" decodes to a path
// separator. The icon is the only file taken from assets/ rather than ui/.
TEST(AssetServer, ServesEmbeddedFilesWithTheirTypesAndCacheRules) {
  const std::vector<ServedCase> cases = {
      {"zarevuvo://localhost/", "ui/index.html", "text/html; charset=utf-8", kNoStore},
      {"http://zarevuvo.localhost/", "ui/index.html", "text/html; charset=utf-8", kNoStore},
      {"https://zarevuvo.localhost", "ui/index.html", "text/html; charset=utf-8", kNoStore},
      {"zarevuvo:", "ui/index.html", "text/html; charset=utf-8", kNoStore},
      {"zarevuvo:/style.css", "ui/style.css", "text/css; charset=utf-8", kNoStore},
      {"zarevuvo:js/core.js", "ui/js/core.js", "application/javascript; charset=utf-8", kNoStore},
      {"/js/profile.js", "ui/js/profile.js", "application/javascript; charset=utf-8", kNoStore},
      {"http://zarevuvo.localhost/changelog.json", "ui/changelog.json", "application/json; charset=utf-8", kNoStore},
      {"http://zarevuvo.localhost/assets/fonts/Inter-latin.woff2?v=3", "ui/assets/fonts/Inter-latin.woff2",
       "font/woff2", kCacheable},
      {"http://zarevuvo.localhost/assets%2Ffonts%2FJetBrainsMono-latin-ext.woff2",
       "ui/assets/fonts/JetBrainsMono-latin-ext.woff2", "font/woff2", kCacheable},
      {"http://zarevuvo.localhost///assets/versions/12.png", "ui/assets/versions/12.png", "image/png", kCacheable},
      {"http://zarevuvo.localhost/mascot.png", "ui/mascot.png", "image/png", kCacheable},
      {"http://zarevuvo.localhost/wallpaper-pop.jpg", "ui/wallpaper-pop.jpg", "image/jpeg", kCacheable},
      {"http://zarevuvo.localhost/assets/skin-placeholder.svg", "ui/assets/skin-placeholder.svg", "image/svg+xml",
       kCacheable},
      {"http://zarevuvo.localhost/assets/head-placeholder.svg", "ui/assets/head-placeholder.svg", "image/svg+xml",
       kCacheable},
      {"http://zarevuvo.localhost/icon.ico", "assets/icon.ico", "image/x-icon", kCacheable},
      // The icon font and the 3D viewer come with the launcher, not from the network.
      {"zarevuvo://localhost/assets/libs/fontawesome/css/all.min.css", "ui/assets/libs/fontawesome/css/all.min.css",
       "text/css; charset=utf-8", kNoStore},
      {"zarevuvo://localhost/assets/libs/fontawesome/webfonts/fa-solid-900.woff2",
       "ui/assets/libs/fontawesome/webfonts/fa-solid-900.woff2", "font/woff2", kCacheable},
      {"zarevuvo://localhost/assets/libs/fontawesome/webfonts/fa-v4compatibility.woff2",
       "ui/assets/libs/fontawesome/webfonts/fa-v4compatibility.woff2", "font/woff2", kCacheable},
      {"zarevuvo://localhost/assets/libs/skinview3d/skinview3d.bundle.js",
       "ui/assets/libs/skinview3d/skinview3d.bundle.js", "application/javascript; charset=utf-8", kNoStore},
  };
  for (const ServedCase& c : cases) {
    SCOPED_TRACE(c.uri);
    const assets::HttpResponse response = embedded_request(c.uri);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, source_file(c.source));
    EXPECT_EQ(header(response, "Content-Type"), c.content_type);
    EXPECT_EQ(header(response, "Cache-Control"), c.cache_control);
    // The allowed origin is always the custom-scheme origin, even when the request came in through
    // the http host form.
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "zarevuvo://localhost");
    // Exactly three headers are expected, so any extra header added to the answer fails this test.
    EXPECT_EQ(response.headers.size(), 3u);
  }
}

// The modules a page module imports ("import ... from './x.js'" and "import './x.js'"), as js/ names.
std::vector<std::string> imported_modules(const std::string& source) {
  // Scans the text for the two quoted patterns and takes the name up to the next single quote, so
  // "from './b.js'" yields "js/b.js". Only single-quoted imports from the same folder are found. A
  // name may appear more than once; the caller's set removes the duplicates.
  std::vector<std::string> names;
  for (const std::string& quote : {std::string("from './"), std::string("import './")}) {
    for (std::size_t at = source.find(quote); at != std::string::npos; at = source.find(quote, at + 1)) {
      const std::size_t begin = at + quote.size();
      names.push_back("js/" + source.substr(begin, source.find('\'', begin) - begin));
    }
  }
  return names;
}

// index.html has one module entry; the modules it reaches, and the tests' hook, are every script of
// ui/js, and each is served as written with a JavaScript type (modules refuse any other).
TEST(AssetServer, ServesEveryPageModuleThePageReaches) {
  // Lists the top level of ui/js only; a subfolder would show up here as one name that no import
  // can reach.
  std::set<std::string> on_disk;
  for (const fs::directory_entry& entry : fs::directory_iterator(testkit::source_dir() / "ui" / "js")) {
    on_disk.insert("js/" + entry.path().filename().string());
  }
  // Stops early when the source directory has no scripts, before any of the page checks run.
  ASSERT_FALSE(on_disk.empty());

  const std::string page = source_file("ui/index.html");
  const std::string tag = "<script type=\"module\" src=\"";
  const std::size_t entry_at = page.find(tag);
  ASSERT_NE(entry_at, std::string::npos);
  // Searching again from just past the first match finds any second module tag.
  EXPECT_EQ(page.find(tag, entry_at + 1), std::string::npos) << "one module entry";
  const std::size_t entry_begin = entry_at + tag.size();
  const std::string entry = page.substr(entry_begin, page.find('"', entry_begin) - entry_begin);
  EXPECT_EQ(entry, "js/main.js");
  // Also requires that no classic deferred scripts are left in the page.
  EXPECT_EQ(page.find("<script defer"), std::string::npos);

  // The walk is depth-first over a worklist. The reached set lets each module be fetched once and
  // lets import cycles end.
  std::set<std::string> reached = {entry};
  std::vector<std::string> pending = {entry};
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    SCOPED_TRACE(name);
    // Each module is fetched through the server, so the imports followed are those of the served
    // body.
    const assets::HttpResponse response = embedded_request("zarevuvo://localhost/" + name);
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.body, source_file("ui/" + name));
    EXPECT_EQ(header(response, "Content-Type"), "application/javascript; charset=utf-8");
    for (const std::string& imported : imported_modules(response.body)) {
      // insert().second is true only the first time a name is seen, so only new modules are
      // queued.
      if (reached.insert(imported).second) pending.push_back(imported);
    }
  }
  // The test hook is not imported by the page, so it is fetched and added by hand before the final
  // comparison.
  EXPECT_EQ(embedded_request("zarevuvo://localhost/js/test-hook.js").body, source_file("ui/js/test-hook.js"));
  reached.insert("js/test-hook.js");
  // Set equality makes the check two-way: a script in ui/js that nothing reaches fails, and so
  // does a reached name with no file.
  EXPECT_EQ(reached, on_disk);
}

// Each URI is a near miss of a served name: another suffix, another case, a version past 12, woff
// instead of woff2, a fragment, a template file, another scheme, a raw or encoded dot-dot, or an
// encoded NUL. Lookup is therefore exact.
TEST(AssetServer, AnswersNotFoundForAnyOtherName) {
  for (const char* uri : {"http://zarevuvo.localhost/index.htm", "http://zarevuvo.localhost/Index.html",
                          "http://zarevuvo.localhost/assets/versions/13.png",
                          "http://zarevuvo.localhost/assets/fonts/Inter-latin.woff",
                          "http://zarevuvo.localhost/zarno-client-1.0.0.jar",  // jars are not front-end files
                          "http://zarevuvo.localhost/index.html#top",          // "#" is part of the name
                          "http://zarevuvo.localhost/config.json.in", "zarnoapp://localhost/",
                          "http://zarevuvo.localhost/%2e%2e/index.html", "http://zarevuvo.localhost/assets/../index.html",
                          "http://zarevuvo.localhost/index.html%00"}) {
    SCOPED_TRACE(uri);
    const assets::HttpResponse response = embedded_request(uri);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "Not found");
  }
}

TEST(AssetServer, NotFoundAnswerIsPlainText) {
  const assets::HttpResponse response = assets::empty_404();
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, "Not found");
  // The 404 answer carries only a Content-Type header, with no CORS or cache header, unlike a
  // served file.
  ASSERT_EQ(response.headers.size(), 1u);
  EXPECT_EQ(header(response, "Content-Type"), "text/plain; charset=utf-8");
}

TEST(AssetServer, UiFolderBesideTheExecutableOverridesFiles) {
  testkit::TempDir exe;
  testkit::write_file(exe / "ui" / "style.css", "body { color: red; }");
  testkit::write_file(exe / "ui" / "index.html", "");
  // The file name on disk is the literal "%FF.css", which only undecoded lookup can hit.
  testkit::write_file(exe / "ui" / "%FF.css", "kept undecoded");
  testkit::write_file(exe / "ui" / "notes" / "extra.txt", "extra");
  // Lies one level above ui/, so serving it would mean the request escaped the override folder.
  testkit::write_file(exe / "secret.css", "outside the ui folder");
  const fs::path root = exe.path();
  // The executable folder is passed both as the data root and as the override folder.
  auto request = [&](std::string_view uri) { return assets::handle_protocol_request(uri, root, exe.path()); };

  // The query is stripped on the override path too, and the override's bytes replace the embedded
  // style sheet.
  assets::HttpResponse css = request("http://zarevuvo.localhost/style.css?x=1");
  EXPECT_EQ(css.body, "body { color: red; }");
  EXPECT_EQ(header(css, "Content-Type"), "text/css; charset=utf-8");

  // An empty override is still served: an empty page or style sheet is valid.
  assets::HttpResponse page = request("zarevuvo://localhost/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "");

  // Percent-decoding that does not give UTF-8 keeps the path as written.
  EXPECT_EQ(request("http://zarevuvo.localhost/%FF.css").body, "kept undecoded");
  // The override folder may add files that are not embedded at all; an unknown suffix gets the
  // generic binary type.
  EXPECT_EQ(header(request("http://zarevuvo.localhost/notes/extra.txt"), "Content-Type"), "application/octet-stream");
  // Files not overridden still come from the executable.
  EXPECT_EQ(request("http://zarevuvo.localhost/js/startup.js").body, source_file("ui/js/startup.js"));

  // Raw, upper-case encoded and encoded-slash dot-dot forms must all end in 404 even though
  // secret.css exists just outside ui/.
  for (const char* uri : {"http://zarevuvo.localhost/../secret.css", "http://zarevuvo.localhost/%2E%2E/secret.css",
                          "http://zarevuvo.localhost/notes/..%2F..%2Fsecret.css"}) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(request(uri).status, 404);
  }
}

TEST(AssetServer, IdenticalPicturePairsAndTheirFormats) {
  // value() throws when the name is not embedded, so a missing picture fails the test instead of
  // comparing empty bytes.
  auto bytes = [](std::string_view name) { return assets::load_ui_asset(name, std::nullopt).value().bytes; };
  EXPECT_EQ(bytes("logo.png"), bytes("header-logo.png"));
  EXPECT_EQ(bytes("bg.png"), bytes("wallpaper.png"));

  auto size_of = [&](std::string_view name) {
    // decode_png(...).value() likewise throws on bytes that do not decode as PNG.
    image::Rgba decoded = image::decode_png(bytes(name)).value();
    return std::to_string(decoded.width) + "x" + std::to_string(decoded.height);
  };
  EXPECT_EQ(size_of("bg.png"), "1920x1080");
  EXPECT_EQ(size_of("logo.png"), "256x256");
  // Checks the version pictures 1 through 12, each expected at 1920x1008.
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(size_of("assets/versions/" + std::to_string(n) + ".png"), "1920x1008");

  const std::string mascot = bytes("mascot.png");
  // The bytes start with "RIFF" and carry "WEBP" at offset 8, so the file is WebP data under a
  // .png name.
  EXPECT_EQ(mascot.substr(0, 4), "RIFF");
  EXPECT_EQ(mascot.substr(8, 4), "WEBP");
  // Even so, the content type follows the suffix, not the bytes.
  EXPECT_EQ(assets::load_ui_asset("mascot.png", std::nullopt)->content_type, "image/png");
  // FF D8 FF is the JPEG start-of-image marker.
  EXPECT_EQ(bytes("wallpaper-pop.jpg").substr(0, 3), "\xFF\xD8\xFF");
}

// Eight families times two subsets gives the sixteen fonts, and each must begin with the WOFF2
// signature "wOF2".
TEST(AssetServer, EmbedsSixteenFonts) {
  for (const char* family :
       {"Inter", "Outfit", "PlusJakartaSans", "SpaceGrotesk", "Rubik", "Montserrat", "ShantellSans", "JetBrainsMono"}) {
    for (const char* subset : {"latin", "latin-ext"}) {
      const std::string name = std::string("assets/fonts/") + family + "-" + subset + ".woff2";
      SCOPED_TRACE(name);
      const std::optional<assets::UiAsset> font = assets::load_ui_asset(name, std::nullopt);
      ASSERT_TRUE(font.has_value());
      EXPECT_EQ(font->bytes.substr(0, 4), "wOF2");
      EXPECT_EQ(font->content_type, "font/woff2");
    }
  }
}

// A webfont missing from the launcher leaves every icon-only button an empty square.
TEST(AssetServer, EmbedsEveryWebfontTheIconStyleSheetNames) {
  const std::optional<assets::UiAsset> sheet =
      assets::load_ui_asset("assets/libs/fontawesome/css/all.min.css", std::nullopt);
  ASSERT_TRUE(sheet.has_value());
  const std::string marker = "url(../webfonts/";
  std::set<std::string> named;
  for (auto at = sheet->bytes.find(marker); at != std::string::npos; at = sheet->bytes.find(marker, at + 1)) {
    // Takes the text between the marker and the next ")" after it, and keeps only .woff2 names;
    // other formats named by the sheet are ignored.
    const std::string file = sheet->bytes.substr(at + marker.size(), sheet->bytes.find(')', at) - at - marker.size());
    if (file.ends_with(".woff2")) named.insert(file);
  }
  // Four distinct woff2 names are expected, and each one found must be embedded.
  EXPECT_EQ(named.size(), 4u);
  for (const std::string& file : named) {
    SCOPED_TRACE(file);
    const std::optional<assets::UiAsset> font =
        assets::load_ui_asset("assets/libs/fontawesome/webfonts/" + file, std::nullopt);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->bytes.substr(0, 4), "wOF2");
  }
}

// Matching ignores case, so "HTML", "PNG" and "JPEG" still map. ".htm", a name without a suffix, a
// double suffix ending in an unlisted one, and the empty name all fall back to
// application/octet-stream.
TEST(ContentTypes, BySuffixIgnoringCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/index.HTML", "text/html; charset=utf-8"},
      {"page.htm", "application/octet-stream"},
      {"style.css", "text/css; charset=utf-8"},
      {"x.js", "application/javascript; charset=utf-8"},
      {"x.json", "application/json; charset=utf-8"},
      {"shot.PNG", "image/png"},
      {"a.jpg", "image/jpeg"},
      {"a.JPEG", "image/jpeg"},
      {"a.webp", "image/webp"},
      {"a.gif", "image/gif"},
      {"icon.ico", "image/x-icon"},
      {"logo.svg", "image/svg+xml"},
      {"f.woff2", "font/woff2"},
      {"f.woff", "font/woff"},
      {"f.ttf", "font/ttf"},
      {"f.otf", "font/otf"},
      {"README", "application/octet-stream"},
      {"archive.tar.gz", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(assets::mime_for_ext(name), type) << name;
}

// Pictures of the data root served to the page under "/local-file".
class LocalFiles : public ::testing::Test {
 protected:
  // Builds a data root holding two pictures (one with an upper-case suffix, one with a space in
  // its name) and a non-picture JSON file. It also adds two symlinks: one to a picture outside the
  // root, and one with a picture name that points at the JSON file.
  void SetUp() override {
    testkit::write_file(root() / "skin.PNG", "png bytes");
    testkit::write_file(root() / "screenshots" / "a b.jpg", "jpg bytes");
    testkit::write_file(root() / "saved-accounts.json", "{\"token\":\"secret\"}");
    testkit::write_file(outside_.path() / "elsewhere.png", "outside bytes");
    fs::create_symlink(outside_.path() / "elsewhere.png", root() / "linked.png");
    fs::create_symlink(root() / "saved-accounts.json", root() / "accounts.png");
  }
  // The data root is a ".morvadi" folder inside the first temporary folder, recomputed on each
  // call.
  fs::path root() const { return root_.path() / ".morvadi"; }
  // Percent-encodes the whole absolute path into the query and passes no override folder.
  assets::HttpResponse request_path(const std::string& path) const {
    return assets::handle_protocol_request("http://zarevuvo.localhost/local-file?path=" + text::percent_encode(path),
                                           root(), std::nullopt);
  }

  // root_ holds the data root; outside_ is a separate folder that the refusal cases must not
  // reach.
  testkit::TempDir root_, outside_;
};

TEST_F(LocalFiles, ServesPicturesInsideTheDataRoot) {
  const assets::HttpResponse skin = request_path((root() / "skin.PNG").string());
  EXPECT_EQ(skin.status, 200);
  EXPECT_EQ(skin.body, "png bytes");
  EXPECT_EQ(header(skin, "Content-Type"), "image/png");
  // Local pictures are never cached, unlike embedded images.
  EXPECT_EQ(header(skin, "Cache-Control"), kNoStore);
  EXPECT_EQ(header(skin, "Access-Control-Allow-Origin"), "zarevuvo://localhost");

  const assets::HttpResponse shot = request_path((root() / "screenshots" / "a b.jpg").string());
  EXPECT_EQ(shot.body, "jpg bytes");
  EXPECT_EQ(header(shot, "Content-Type"), "image/jpeg");
}

TEST_F(LocalFiles, TheAddressMadeForThePageServesTheFile) {
  // On a POSIX path the leading "/" is encoded as %2F, which is what the prefix check expects.
  const std::string url = assets::local_file_url(root() / "screenshots" / "a b.jpg");
  EXPECT_TRUE(url.starts_with("zarevuvo://localhost/local-file?path=%2F")) << url;
  EXPECT_EQ(assets::handle_protocol_request(url, root(), std::nullopt).body, "jpg bytes");
}

// Each row must give the same plain 404. The rows cover non-pictures, missing files, folders,
// paths outside the root, dot-dot, links that leave the root, a picture-named link to a
// non-picture, a NUL before the suffix, and malformed queries.
TEST_F(LocalFiles, RefusesEverythingElse) {
  const std::string skin = text::percent_encode((root() / "skin.PNG").string());
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"not a picture", "path=" + text::percent_encode((root() / "saved-accounts.json").string())},
      {"missing file", "path=" + text::percent_encode((root() / "none.png").string())},
      {"a folder", "path=" + text::percent_encode((root() / "screenshots.png").string())},
      {"outside the data root", "path=" + text::percent_encode((outside_.path() / "elsewhere.png").string())},
      {"dot-dot out of the data root",
       "path=" + text::percent_encode((root() / ".." / ".." / outside_.path().filename() / "elsewhere.png").string())},
      {"link to a file outside", "path=" + text::percent_encode((root() / "linked.png").string())},
      {"picture name on a link to another file", "path=" + text::percent_encode((root() / "accounts.png").string())},
      {"NUL before the suffix", "path=" + text::percent_encode((root() / "saved-accounts.json").string()) + "%00.png"},
      {"no path key", "file=" + skin},
      {"key is case-sensitive", "Path=" + skin},
      {"path without value separator", "path"},
      {"empty query", ""},
  };
  // The folder is created after the table is built but before any request, so the "a folder" row
  // names a real directory with a picture suffix.
  fs::create_directories(root() / "screenshots.png");
  for (const auto& [why, query] : refused) {
    SCOPED_TRACE(why);
    const assets::HttpResponse response =
        assets::handle_protocol_request("http://zarevuvo.localhost/local-file?" + query, root(), std::nullopt);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "Not found");
  }
}

TEST_F(LocalFiles, QueryRulesAndMissingDataRoot) {
  const std::string skin = text::percent_encode((root() / "skin.PNG").string());
  auto status = [&](const std::string& uri, const fs::path& data_root) {
    return assets::handle_protocol_request(uri, data_root, std::nullopt).status;
  };
  // A value that does not decode to UTF-8 is skipped; the next "path" counts.
  EXPECT_EQ(status("http://zarevuvo.localhost/local-file?path=%FF.png&x&path=" + skin, root()), 200);
  // The scheme form with no slashes still reaches the local-file route.
  EXPECT_EQ(status("zarevuvo:local-file?path=" + skin, root()), 200);
  // A trailing slash makes it a different name, which falls through to the 404 answer.
  EXPECT_EQ(status("http://zarevuvo.localhost/local-file/?path=" + skin, root()), 404);
  // When the data root does not exist, the request is refused even though the named file does
  // exist.
  EXPECT_EQ(status("http://zarevuvo.localhost/local-file?path=" + skin, root_.path() / "missing-root"), 404);
}

TEST(LocalFileUrl, EncodesEveryByteButUnreservedOnes) {
  // Only letters, digits and "-", "_", ".", "~" stay as they are, so ":" becomes %3A, "\" becomes
  // %5C and a space becomes %20; "ü" is encoded as its two UTF-8 bytes, %C3%BC.
  EXPECT_EQ(assets::local_file_url("C:\\a b\\c.png"), "zarevuvo://localhost/local-file?path=C%3A%5Ca%20b%5Cc.png");
  EXPECT_EQ(assets::local_file_url("/home/ünal/~x_y-1.png"),
            "zarevuvo://localhost/local-file?path=%2Fhome%2F%C3%BCnal%2F~x_y-1.png");
  // Bytes that are not UTF-8 become the replacement character.
  EXPECT_EQ(assets::local_file_url("/a\xFF.png"), "zarevuvo://localhost/local-file?path=%2Fa%EF%BF%BD.png");
}

TEST(FrontEndConfig, EmbeddedCopyCarriesTheBuildsAddresses) {
  // With no executable folder, the embedded config is loaded.
  const Json config = assets::load_config_json(std::nullopt);
  // The expected origin comes from the build's generated network values, so the embedded config
  // must match that build.
  const std::string origin = ZARNO_CFG_WEB_ORIGIN;
  EXPECT_EQ(config["updateUrls"], Json::array({origin + "/launcher/download/update.json"}));
  EXPECT_EQ(config["socials"]["website"], origin);
  for (const char* key : {"facebook", "twitter", "instagram", "tiktok", "youtube", "discord"}) {
    // get<std::string>() throws when a key is missing or is not a string, so each social link must
    // exist as a string.
    EXPECT_TRUE(config["socials"][key].get<std::string>().starts_with("https://")) << key;
  }
}

TEST(FrontEndConfig, FileBesideTheExecutableWinsAndInvalidGivesEmptyObject) {
  testkit::TempDir exe;
  testkit::write_file(exe / "ui" / "config.json", R"({"updateUrls": ["https://mirror.example/u.json"]})");
  EXPECT_EQ(assets::load_config_json(exe.path())["updateUrls"][0], "https://mirror.example/u.json");
  testkit::write_file(exe / "ui" / "config.json", "{not json");
  // Invalid JSON gives an empty object rather than the embedded copy, so a broken override hides
  // every embedded key.
  EXPECT_EQ(assets::load_config_json(exe.path()), Json::object());
}

TEST(ModJars, EmbeddedJarsAreArchivesNamingTheirMods) {
  for (const std::string& jar : {assets::zarno_client_jar_bytes(), assets::zarno_core_26_2_jar_bytes()}) {
    // Each jar starts with the ZIP local-file header; the length of 4 is passed explicitly.
    EXPECT_EQ(jar.substr(0, 4), std::string("PK\x03\x04", 4));
    // The mod metadata name and the class paths are found as plain entry names inside the archive
    // bytes.
    EXPECT_NE(jar.find("fabric.mod.json"), std::string::npos);
  }
  EXPECT_NE(assets::zarno_client_jar_bytes().find("net/zarno/client/ZarnoClient.class"), std::string::npos);
  EXPECT_NE(assets::zarno_core_26_2_jar_bytes().find("net/zarno/core/ZarnoCore.class"), std::string::npos);
}

TEST(ModJars, NonEmptyFileBesideTheExecutableOverrides) {
  testkit::TempDir exe;
  const std::string name = "zarno-core-26.2-1.0.0.jar";
  // With no candidate file, or with no executable folder, the embedded bytes passed in are
  // returned.
  EXPECT_EQ(assets::load_jar_asset(name, "embedded", exe.path()), "embedded");
  EXPECT_EQ(assets::load_jar_asset(name, "embedded", std::nullopt), "embedded");

  testkit::write_file(exe / name, "beside");
  EXPECT_EQ(assets::load_jar_asset(name, "embedded", exe.path()), "beside");
  testkit::write_file(exe / "assets" / name, "in assets");
  // The copy under assets/ takes precedence over the one directly beside the executable.
  EXPECT_EQ(assets::load_jar_asset(name, "embedded", exe.path()), "in assets");

  // An empty file is a failed copy, never a jar: the next candidate is used.
  testkit::write_file(exe / "assets" / name, "");
  EXPECT_EQ(assets::load_jar_asset(name, "embedded", exe.path()), "beside");
  testkit::write_file(exe / name, "");
  // With both candidates empty, the embedded bytes win again.
  EXPECT_EQ(assets::load_jar_asset(name, "embedded", exe.path()), "embedded");
}

TEST(WindowIcon, DecodesTheEmbeddedIconAtItsLargestSize) {
  const std::optional<image::Rgba> icon = assets::load_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->height, 256);
  // Four bytes per pixel: 256 × 256 × 4 = 262144.
  EXPECT_EQ(icon->pixels.size(), 256u * 256u * 4u);
}

}  // namespace
