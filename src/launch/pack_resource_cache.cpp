/*
 * Keeps the network's resource pack in a local cache and keeps the game's own pack lists clear of
 * it. sync_zarno_pack_cache asks the web origin with a HEAD request, lets decide_pack_refresh
 * compare that answer with the saved information file, and downloads only when needed. store_pack
 * then rebuilds the archive through sanitize_and_fix_zip, confirms it is a zip, and writes it
 * XOR-scrambled before the information file is updated. Network failures never surface as errors;
 * the previous cache file stays in use. The zip helpers read little-endian record fields and emit
 * a fresh archive without extras, descriptors or comment.
 */
#include "launch/pack_resource_cache.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/network_config.h"
#include "common/text.h"
#include "common/zip.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "launch/pack_options.h"
#include "platform/atomic_write.h"
#include "services/zarno_api_http.h"

namespace pack {
namespace {

// Shared with the network's core mod, which reads the cache file directly.
constexpr std::string_view kPackKey = "Morvadi/ZarnoCore:pack-scramble-key.v1";
// Must match the core mod's copy; scramble_buffer cycles through it by index modulo this size.
static_assert(kPackKey.size() == 38);

constexpr std::string_view kPackPath = "/texture/generated.zip";
// Kept short so the per-launch HEAD check cannot hold up a launch for long; the full body gets the
// longer timeout below.
constexpr std::uint64_t kCheckTimeoutSecs = 4;
constexpr std::uint64_t kDownloadTimeoutSecs = 60;
// The text under which the unscrambled pack appears in the options.txt pack lists;
// remove_pack_from_json_array drops exactly this string.
constexpr std::string_view kActivePackEntry = "file/morvadi_pack_active.zip";

std::string pack_source_url() { return std::string(network_config::web_origin()) + std::string(kPackPath); }

// Header values that are safe to store and compare: visible ASCII, blanks and tabs.
std::optional<std::string> visible_ascii(std::optional<std::string> value) {
  if (!value) return std::nullopt;
  for (char c : *value) {
    const auto byte = static_cast<unsigned char>(c);
    // Tabs and spaces pass; any other control byte, DEL (0x7f) or non-ASCII byte makes the whole
    // value unknown rather than trimmed.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) return std::nullopt;
  }
  return value;
}

PackCheck check_pack_source() {
  Result<http::Client> client = zarno_api::http_client(kCheckTimeoutSecs);
  // Any failure, including a non-success answer, leaves both fields unknown, which
  // decide_pack_refresh turns into keep whenever a cache exists.
  if (!client) return {};
  Result<http::Response> answer = client->head(pack_source_url());
  if (!answer || !answer->success()) return {};
  return {visible_ascii(answer->header("content-length")), visible_ascii(answer->header("etag"))};
}

std::optional<Json> read_info(const fs::path& info_file) {
  Result<std::string> content = files::read_all(info_file);
  if (!content) return std::nullopt;
  return json_io::parse_lenient(*content);
}

// Only string values match, so an info file holding the number 1234 does not equal "1234" and
// leads to a download.
bool is_text_equal(const Json& info, const char* key, const std::string& expected) {
  if (!info.is_object()) return false;
  auto found = info.find(key);
  return found != info.end() && found->is_string() && found->get<std::string>() == expected;
}

Json text_or_null(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// Repairs, checks and scrambles the pack into the cache file. False when the bytes are no zip archive.
Result<bool> store_pack(const fs::path& cache_file, std::string_view bytes) {
  // The rebuilt archive is what gets validated and stored; on a false result the existing cache
  // file stays untouched.
  std::string repaired = sanitize_and_fix_zip(bytes);
  if (!zipfile::is_zip_buffer(repaired)) return false;
  // The cache folder is created by sync_zarno_pack_cache, so no parents are made here.
  if (Status written = files::write_atomic(cache_file, scramble_buffer(repaired), {.create_parents = false});
      !written) {
    return written.take_error();
  }
  return true;
}

Status download_pack(const fs::path& cache_file, const fs::path& info_file, const PackCheck& check,
                     const PackRefresh& refresh, const StatusReporter& status) {
  if (status) status("Zarno Pack kaynak paketi indiriliyor...");
  Result<http::Client> client = zarno_api::http_client(kDownloadTimeoutSecs);
  // A missing client is handled like a network failure: no error, and the old cache stays in use.
  if (!client) return ok_status();
  http::Request request = http::Request::get(pack_source_url());
  if (refresh.action == PackRefresh::Action::conditional_download) {
    request.with_header("If-None-Match", refresh.if_none_match);
  }
  Result<http::Response> answer = client->send(request);
  if (!answer) {
    debug_log::info("[ResourcePack] Download failed: " + answer.error() + ", using cache if available");
    return ok_status();
  }
  // A 304 to a conditional request means the stored ETag is still current, so the cache and info
  // file are left as they are.
  if (answer->status == 304 && refresh.action == PackRefresh::Action::conditional_download) return ok_status();
  if (!answer->success()) {
    debug_log::info("[ResourcePack] Download HTTP error " + answer->status_text() + ", using cache if available");
    return ok_status();
  }
  Result<bool> stored = store_pack(cache_file, answer->body);
  // Only a failed cache write propagates as an error; every network or format problem above
  // returns ok.
  if (!stored) return stored.take_error();
  if (!*stored) {
    debug_log::info("[ResourcePack] Downloaded pack is not a zip archive, using cache if available");
    return ok_status();
  }
  // Records the HEAD check's length and ETag, not this GET's headers, so the next
  // decide_pack_refresh compares values of the same kind; unknown values become null. A failure
  // writing this file is ignored because the pack is already stored.
  const Json info = {{"contentLength", text_or_null(check.content_length)}, {"etag", text_or_null(check.etag)}};
  (void)files::write_atomic(info_file, json_io::pretty(info), {.create_parents = false});
  debug_log::info("[ResourcePack] Downloaded and scrambled morvadi_pack.bin");
  return ok_status();
}

std::optional<fs::path> existing_file(const fs::path& path) {
  std::error_code ec;
  // Any file-system error counts as no file, so callers get nullopt instead of an error.
  if (fs::is_regular_file(path, ec)) return path;
  return std::nullopt;
}

// Little-endian fields of zip records; callers check the bounds first.
std::uint64_t read_le(std::string_view bytes, std::uint64_t offset, int width) {
  std::uint64_t value = 0;
  // Bytes are taken from the highest offset down: 50 4b 03 04 gives 0x04034b50, kLocalSignature.
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}
std::uint64_t u16_at(std::string_view bytes, std::uint64_t offset) { return read_le(bytes, offset, 2); }
std::uint64_t u32_at(std::string_view bytes, std::uint64_t offset) { return read_le(bytes, offset, 4); }

void put_le(std::string& out, std::uint64_t value, int width) {
  // Lowest byte first; with width 2 a value above 0xffff loses its high bytes.
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}
void put_u16(std::string& out, std::uint64_t value) { put_le(out, value, 2); }
void put_u32(std::string& out, std::uint64_t value) { put_le(out, value, 4); }

void set_le(std::string& out, std::size_t offset, std::uint64_t value, int width) {
  // Overwrites bytes already present in out, so offset + width must not exceed its size.
  for (int i = 0; i < width; ++i) out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint64_t kEndSize = 22;
constexpr std::uint64_t kCentralFixed = 46;
constexpr std::uint64_t kLocalFixed = 30;
// A zip comment is at most 65535 bytes, so the end record lies within this many bytes of the end.
constexpr std::uint64_t kMaxEndSearch = 65535 + kEndSize;
// Offsets and sizes are 32-bit fields here; no zip64 records are read or written.
constexpr std::uint64_t kMaxZipOffset = 0xffffffff;
// Encryption, data descriptor and strong encryption.
constexpr std::uint64_t kClearedFlags = (1u << 0) | (1u << 3) | (1u << 6);

std::optional<std::uint64_t> find_end_record(std::string_view bytes) {
  const std::uint64_t length = bytes.size();
  // Callers pass at least kEndSize bytes; sanitize_and_fix_zip returns shorter input before
  // reaching this.
  const std::uint64_t lowest = length > kMaxEndSearch ? length - kMaxEndSearch : 0;
  // Scans backwards from the last offset where a whole record fits: for 100 bytes the first offset
  // tried is 78. A match counts only when its stated comment length still fits in the input.
  for (std::uint64_t offset = length - kEndSize + 1; offset-- > lowest;) {
    if (u32_at(bytes, offset) == kEndSignature && offset + kEndSize + u16_at(bytes, offset + 20) <= length) {
      return offset;
    }
  }
  return std::nullopt;
}

// The archive rebuilt from its central directory, or nullopt when a record points outside the input or
// the entries overlap (the output could then grow far beyond the input).
std::optional<std::string> rebuild_zip(std::string_view bytes) {
  const std::uint64_t length = bytes.size();
  std::optional<std::uint64_t> end = find_end_record(bytes);
  if (!end) return std::nullopt;
  const std::uint64_t central_size = u32_at(bytes, *end + 12);
  const std::uint64_t central_offset = u32_at(bytes, *end + 16);
  // Both values are 32-bit, so their sum cannot overflow in 64 bits and this bound is exact.
  if (central_offset + central_size > length) return std::nullopt;
  const std::uint64_t central_end = central_offset + central_size;

  std::string out;
  std::string central;
  std::uint64_t count = 0;
  // A directory smaller than one 46-byte record is read as empty and yields an archive with no
  // entries; trailing bytes shorter than a record are ignored.
  for (std::uint64_t pos = central_offset; central_size > 45 && pos + kCentralFixed <= central_end;) {
    if (u32_at(bytes, pos) != kCentralSignature) return std::nullopt;
    const std::uint64_t name_length = u16_at(bytes, pos + 28);
    const std::uint64_t record_size =
        kCentralFixed + name_length + u16_at(bytes, pos + 30) + u16_at(bytes, pos + 32);
    if (pos + record_size > central_end) return std::nullopt;
    const std::uint64_t local = u32_at(bytes, pos + 42);
    // The data start comes from the entry's own local header, whose name and extra lengths can
    // differ from the central record's.
    if (local + kLocalFixed > length || u32_at(bytes, local) != kLocalSignature) return std::nullopt;
    const std::uint64_t data_start = local + kLocalFixed + u16_at(bytes, local + 26) + u16_at(bytes, local + 28);
    const std::uint64_t compressed_size = u32_at(bytes, pos + 20);
    if (data_start + compressed_size > length) return std::nullopt;

    const std::uint64_t new_offset = out.size();
    // Clearing bit 3 works because the CRC and both sizes are copied from the central record into
    // the new local header, so nothing has to follow the data.
    const std::uint64_t new_flags = u16_at(bytes, pos + 8) & ~kClearedFlags;
    // Ten entries all pointing at one 1 MB data block would copy about 10 MB; capping output at
    // input length plus directory size rejects such input.
    if (new_offset + kLocalFixed + name_length + compressed_size > length + central_size ||
        new_offset > kMaxZipOffset) {
      return std::nullopt;
    }
    put_u32(out, kLocalSignature);
    put_u16(out, u16_at(bytes, pos + 6));         // version needed
    put_u16(out, new_flags);
    out.append(bytes.substr(pos + 10, 18));       // method, time, date, CRC-32, both sizes
    put_u16(out, name_length);
    put_u16(out, 0);                              // no extra field
    out.append(bytes.substr(pos + kCentralFixed, name_length));
    out.append(bytes.substr(data_start, compressed_size));

    const std::size_t record_start = central.size();
    // The central record is copied whole, extra field and comment included, then patched with the
    // cleared flags and the entry's new local offset.
    central.append(bytes.substr(pos, record_size));
    set_le(central, record_start + 8, new_flags, 2);
    set_le(central, record_start + 42, new_offset, 4);
    // The count saturates at 65535 because the end record holds it in 16 bits; directory size and
    // offset stay exact.
    if (count < 65535) ++count;
    pos += record_size;
  }
  const std::uint64_t new_central_offset = out.size();
  if (new_central_offset + central.size() > kMaxZipOffset) return std::nullopt;
  out += central;
  put_u32(out, kEndSignature);
  // Disk numbers are zero, and the final zero comment length drops any archive comment.
  put_u16(out, 0);
  put_u16(out, 0);
  put_u16(out, count);
  put_u16(out, count);
  put_u32(out, central.size());
  put_u32(out, new_central_offset);
  put_u16(out, 0);
  return out;
}

// "a\r\nb\n" -> {"a", "b"}
std::vector<std::string> lines_of(std::string_view content) {
  std::vector<std::string> lines = text::split(content, '\n');
  // Drops only the empty piece after a final newline, so options.txt is rewritten without one.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& line : lines) {
    if (line.ends_with('\r')) line.pop_back();
  }
  return lines;
}

}  // namespace

PackRefresh decide_pack_refresh(bool cache_exists, const std::optional<Json>& info, const PackCheck& check) {
  using Action = PackRefresh::Action;
  // No cache means an unconditional download; a cache without readable info is kept, as there is
  // nothing to compare.
  if (!cache_exists) return {Action::download, {}};
  if (!info) return {Action::keep, {}};
  if (!check.content_length) {
    if (!check.etag) return {Action::keep, {}};
    // Example: no length, fresh ETag "x", stored ETag "w" gives a GET with If-None-Match "w",
    // answered 304 only while "w" is current. Without a stored text ETag a plain download runs.
    auto stored = info->is_object() ? info->find("etag") : info->end();
    if (stored != info->end() && stored->is_string()) return {Action::conditional_download, stored->get<std::string>()};
    return {Action::download, {}};
  }
  // With a length known, a length mismatch downloads, and so does an ETag mismatch when the server
  // sent one; a missing ETag is not compared.
  if (!is_text_equal(*info, "contentLength", *check.content_length)) return {Action::download, {}};
  if (check.etag && !is_text_equal(*info, "etag", *check.etag)) return {Action::download, {}};
  return {Action::keep, {}};
}

Result<std::optional<fs::path>> sync_zarno_pack_cache(const fs::path& data_root, const StatusReporter& status) {
  const fs::path cache_dir = data_root / "zarno-cache";
  std::error_code ec;
  fs::create_directories(cache_dir, ec);
  if (ec) return fail(failure_text::system_text(ec));
  const fs::path cache_file = cache_dir / kPackCacheFileName;

  // The override skips the HEAD check and the info file; an unreadable path is ignored and
  // whatever cache exists is returned.
  if (const char* local_pack = std::getenv("ZARNO_LOCAL_PACK")) {
    if (Result<std::string> bytes = files::read_all(local_pack)) {
      Result<bool> stored = store_pack(cache_file, *bytes);
      if (!stored) return stored.take_error();
      if (!*stored) debug_log::info("[ResourcePack] ZARNO_LOCAL_PACK is not a zip archive, using cache if available");
    }
    return existing_file(cache_file);
  }

  const fs::path info_file = cache_dir / kPackInfoFileName;
  // An error from exists reads as false and leads to a download.
  const bool cache_exists = fs::exists(cache_file, ec);
  // The HEAD check runs on every launch, even when the cache ends up kept.
  const PackCheck check = check_pack_source();
  const PackRefresh refresh = decide_pack_refresh(cache_exists, read_info(info_file), check);
  if (refresh.action != PackRefresh::Action::keep) {
    if (Status downloaded = download_pack(cache_file, info_file, check, refresh, status); !downloaded) {
      return downloaded.take_error();
    }
  }
  return existing_file(cache_file);
}

std::string scramble_buffer(std::string_view bytes) {
  std::string out(bytes);
  // Example: a 40-byte input uses key bytes 0 to 37, then 0 and 1 again.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ kPackKey[i % kPackKey.size()]);
  return out;
}

std::string sanitize_and_fix_zip(std::string_view bytes) {
  // Too short to hold an end record, so returned as is.
  if (bytes.size() < kEndSize) return std::string(bytes);
  std::optional<std::string> rebuilt = rebuild_zip(bytes);
  // The rebuilt bytes replace the input only when they also pass the zip check.
  if (!rebuilt || !zipfile::is_zip_buffer(*rebuilt)) return std::string(bytes);
  return std::move(*rebuilt);
}

void disable_resource_pack(const fs::path& folder) {
  std::error_code ec;
  const fs::path active = folder / "resourcepacks" / kActivePackName;
  // Removal errors are ignored; the options edit below still runs.
  if (fs::is_regular_file(active, ec)) fs::remove(active, ec);

  const fs::path options = folder / "options.txt";
  if (!fs::is_regular_file(options, ec)) return;
  Result<std::string> content = files::read_all(options);
  if (!content) return;
  std::string rewritten;
  bool first = true;
  for (const std::string& line : lines_of(*content)) {
    if (!first) rewritten += '\n';
    first = false;
    bool edited = false;
    // Each line is edited at most once; neither key is a prefix of the other, so at most one can
    // match.
    for (std::string_view key : {"resourcePacks:", "incompatibleResourcePacks:"}) {
      if (!edited && line.starts_with(key)) {
        rewritten += std::string(key) + remove_pack_from_json_array(std::string_view(line).substr(key.size()));
        edited = true;
      }
    }
    if (!edited) rewritten += line;
  }
  (void)files::write_atomic(options, rewritten, {.create_parents = false});
}

void enforce_no_resource_packs(const fs::path& folder) {
  std::error_code ec;
  // Errors creating the folder are ignored; the steps below run regardless.
  fs::create_directories(folder, ec);
  purge_dir_except(folder / "resourcepacks", {}, "resourcepacks");
  const std::array<OptionPair, 2> vanilla_only = {{{"resourcePacks", "[\"vanilla\"]"}, {"incompatibleResourcePacks", "[]"}}};
  patch_options_txt(folder / "options.txt", vanilla_only);
}

std::string remove_pack_from_json_array(std::string_view array_text) {
  // Only the trimmed text is parsed, but every rejection returns the untrimmed input.
  std::optional<Json> parsed = json_io::parse_lenient(text::trim(array_text));
  if (!parsed || !parsed->is_array()) return std::string(array_text);
  Json kept = Json::array();
  for (const Json& element : *parsed) {
    // One non-text element keeps the whole array as written, e.g. ["a", 1] is returned unchanged.
    if (!element.is_string()) return std::string(array_text);
    if (element.get<std::string>() != kActivePackEntry) kept.push_back(element);
  }
  return json_io::dump(kept);
}

}  // namespace pack
