#include "common/tar.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/failure_text.h"
#include "common/files.h"
#include "common/text.h"

namespace tar {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlock = 512;
constexpr std::uint64_t kMaxMetadataBytes = 1 << 20;  // long names and pax records
constexpr int kMaxLinkHops = 40;                         // as the kernel allows before ELOOP

Error corrupt(const std::string& why) { return fail("Arşiv bozuk: " + why); }

class GzipReader {
 public:
  explicit GzipReader(const fs::path& path) : file_(gzopen(path.c_str(), "rb")) {}
  ~GzipReader() {
    if (file_) gzclose(file_);
  }
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  bool opened() const { return file_ != nullptr; }

  // Reads up to size bytes; fewer only at the end of the data.
  Result<std::size_t> read(char* buffer, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
      int n = gzread(file_, buffer + total, static_cast<unsigned>(size - total));
      if (n < 0) return corrupt(error_text());
      if (n == 0) {
        // A cut-off stream reads as its end; zlib only tells through its error state.
        int code = Z_OK;
        gzerror(file_, &code);
        if (code != Z_OK && code != Z_STREAM_END) return corrupt(error_text());
        break;
      }
      total += static_cast<std::size_t>(n);
    }
    return total;
  }

  Status read_exact(char* buffer, std::size_t size) {
    auto got = read(buffer, size);
    if (!got) return got.take_error();
    if (*got != size) return corrupt("beklenmeyen dosya sonu");
    return ok_status();
  }

 private:
  std::string error_text() {
    int code = Z_OK;
    const char* message = gzerror(file_, &code);
    return message ? message : "gzip hatası";
  }

  gzFile file_;
};

std::optional<std::uint64_t> parse_number(std::string_view field) {
  if (!field.empty() && (static_cast<unsigned char>(field[0]) & 0x80)) {  // base-256 for large sizes
    std::uint64_t value = static_cast<unsigned char>(field[0]) & 0x7f;
    for (std::size_t i = 1; i < field.size(); ++i) {
      if (value >> 56) return std::nullopt;
      value = (value << 8) | static_cast<unsigned char>(field[i]);
    }
    return value;
  }
  std::uint64_t value = 0;
  bool any = false;
  for (char c : field) {
    if (c == '\0' || c == ' ') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '7' || (value >> 60)) return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
    any = true;
  }
  return value;
}

std::string field_text(const char* field, std::size_t size) {
  std::string_view view(field, size);
  return std::string(view.substr(0, view.find('\0')));
}

bool checksum_matches(const std::array<char, kBlock>& block) {
  auto stored = parse_number(std::string_view(block.data() + 148, 8));
  if (!stored) return false;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
  }
  return sum == *stored;
}

struct Entry {
  std::string name;
  std::string link_name;
  char type = '0';
  std::uint64_t size = 0;
  std::uint32_t mode = 0644;
};

// Names carried by the entries before a member (GNU long names, pax records).
struct Overrides {
  std::optional<std::string> name;
  std::optional<std::string> link_name;
  std::optional<std::uint64_t> size;
};

std::optional<std::uint64_t> parse_decimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Records "<length> <key>=<value>\n"; only the keys that change where or how much we write matter.
Status apply_pax_records(std::string_view records, Overrides& overrides) {
  while (!records.empty()) {
    std::size_t space = records.find(' ');
    auto length = parse_decimal(records.substr(0, space));
    if (space == std::string_view::npos || !length || *length <= space + 1 || *length > records.size()) {
      return corrupt("geçersiz pax kaydı");
    }
    std::string_view record = records.substr(space + 1, static_cast<std::size_t>(*length) - space - 2);
    records.remove_prefix(static_cast<std::size_t>(*length));
    std::size_t equals = record.find('=');
    if (equals == std::string_view::npos) return corrupt("geçersiz pax kaydı");
    std::string_view key = record.substr(0, equals);
    std::string_view value = record.substr(equals + 1);
    if (key == "path") overrides.name = std::string(value);
    else if (key == "linkpath") overrides.link_name = std::string(value);
    else if (key == "size") {
      overrides.size = parse_decimal(value);
      if (!overrides.size) return corrupt("geçersiz pax kaydı");
    }
  }
  return ok_status();
}

// Entry names are relative to the archive root: "./" in front and "/" at the end are dropped.
std::string plain_name(std::string name) {
  while (name.rfind("./", 0) == 0) name.erase(0, 2);
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name == "." ? std::string() : name;
}

// Follows the links on the way from root to root/relative one by one, as the kernel would, and answers
// whether every step stays inside root. Missing parts are taken as written: they are not links.
bool stays_inside(const fs::path& root, const fs::path& relative) {
  std::vector<fs::path> pending;  // parts still to walk, the next one last
  auto push_parts = [&](const fs::path& path) {
    std::vector<fs::path> parts(path.begin(), path.end());
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  push_parts(relative);
  fs::path reached = root;
  std::size_t depth = 0;
  int hops = 0;
  while (!pending.empty()) {
    fs::path part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (depth == 0) return false;
      reached = reached.parent_path();
      --depth;
      continue;
    }
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(reached / part, ec))) {
      fs::path link = fs::read_symlink(reached / part, ec);
      if (ec || link.is_absolute() || ++hops > kMaxLinkHops) return false;
      push_parts(link);  // relative to the folder that holds the link
      continue;
    }
    reached /= part;
    ++depth;
  }
  return true;
}

class Extractor {
 public:
  Extractor(GzipReader& reader, fs::path target, unsigned creation_mask)
      : reader_(reader), target_(std::move(target)), umask_(creation_mask) {}

  Status run() {
    std::error_code ec;
    fs::create_directories(target_, ec);
    if (ec) return fail(files::write_error(target_, failure_text::system_text(ec)));
    Overrides overrides;
    std::array<char, kBlock> block{};
    while (true) {
      auto got = reader_.read(block.data(), kBlock);
      if (!got) return got.take_error();
      if (*got == 0) break;  // no end blocks: still a complete archive
      if (*got != kBlock) return corrupt("beklenmeyen dosya sonu");
      if (std::all_of(block.begin(), block.end(), [](char c) { return c == '\0'; })) break;
      if (!checksum_matches(block)) return corrupt("başlık sağlaması tutmuyor");
      auto entry = read_header(block, overrides);
      if (!entry) return entry.take_error();
      if (Status s = handle(*entry, overrides); !s) return s;
    }
    return verify_links();
  }

 private:
  Result<Entry> read_header(const std::array<char, kBlock>& block, const Overrides& overrides) {
    Entry entry;
    entry.type = block[156];
    entry.name = field_text(block.data(), 100);
    if (std::string_view(block.data() + 257, 5) == "ustar") {
      std::string prefix = field_text(block.data() + 345, 155);
      if (!prefix.empty()) entry.name = prefix + "/" + entry.name;
    }
    entry.link_name = field_text(block.data() + 157, 100);
    auto size = parse_number(std::string_view(block.data() + 124, 12));
    auto mode = parse_number(std::string_view(block.data() + 100, 8));
    if (!size || !mode) return corrupt("geçersiz başlık");
    entry.size = *size;
    entry.mode = static_cast<std::uint32_t>(*mode & 0777);  // never set-id or sticky bits
    if (overrides.name) entry.name = *overrides.name;
    if (overrides.link_name) entry.link_name = *overrides.link_name;
    if (overrides.size) entry.size = *overrides.size;
    return entry;
  }

  Status handle(const Entry& entry, Overrides& overrides) {
    switch (entry.type) {
      case 'x':
      case 'L':
      case 'K': {
        auto data = read_metadata(entry.size);
        if (!data) return data.take_error();
        if (entry.type == 'x') return apply_pax_records(*data, overrides);
        (entry.type == 'L' ? overrides.name : overrides.link_name) = field_text(data->data(), data->size());
        return ok_status();
      }
      case 'g':
        return skip(entry.size);  // global pax records: nothing we use
      default:
        break;
    }
    overrides = {};
    std::string name = plain_name(entry.name);
    if (name.empty()) return skip(entry.size);  // the archive root itself
    auto path = files::safe_join(target_, name);
    if (!path) return fail("Arşivdeki dosya adı geçersiz: " + text::to_valid_utf8(entry.name));
    if (Status s = refuse_links_above(*path); !s) return s;
    switch (entry.type) {
      case '0':
      case '\0':
      case '7':
        return write_file(*path, entry);
      case '5':
        return make_folder(*path, entry.size);
      case '2':
        return make_symlink(*path, entry);
      case '1':
        return copy_hard_link(*path, entry);
      default:
        return skip(entry.size);  // devices, FIFOs, vendor extensions
    }
  }

  Result<std::string> read_metadata(std::uint64_t size) {
    if (size > kMaxMetadataBytes) return corrupt("çok uzun başlık kaydı");
    std::string data(static_cast<std::size_t>(size), '\0');
    if (Status s = reader_.read_exact(data.data(), data.size()); !s) return s.take_error();
    if (Status s = skip_padding(size); !s) return s.take_error();
    return data;
  }

  Status skip_padding(std::uint64_t size) { return skip_bytes((kBlock - size % kBlock) % kBlock); }

  Status skip(std::uint64_t size) {
    if (Status s = skip_bytes(size); !s) return s;
    return skip_padding(size);
  }

  Status skip_bytes(std::uint64_t count) {
    std::vector<char> buffer(64 * 1024);
    while (count > 0) {
      std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
      if (Status s = reader_.read_exact(buffer.data(), chunk); !s) return s;
      count -= chunk;
    }
    return ok_status();
  }

  // An earlier entry may have placed a link where a later one expects a folder: never write through it.
  Status refuse_links_above(const fs::path& path) {
    fs::path current = target_;
    fs::path relative = path.lexically_relative(target_);
    for (auto it = relative.begin(); it != relative.end(); ++it) {
      current /= *it;
      std::error_code ec;
      if (std::next(it) != relative.end() && fs::is_symlink(fs::symlink_status(current, ec))) {
        return fail("Arşivdeki yol bir bağlantıdan geçiyor: " + text::to_valid_utf8(relative.string()));
      }
    }
    return ok_status();
  }

  Status prepare_place(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail(files::write_error(path, failure_text::system_text(ec)));
    fs::file_status status = fs::symlink_status(path, ec);
    if (fs::exists(status) && !fs::is_directory(status)) fs::remove(path, ec);
    return ok_status();
  }

  Status write_file(const fs::path& path, const Entry& entry) {
    if (Status s = prepare_place(path); !s) return s;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail(files::write_error(path, "açılamadı"));
    std::vector<char> buffer(64 * 1024);
    std::uint64_t left = entry.size;
    while (left > 0) {
      std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
      if (Status s = reader_.read_exact(buffer.data(), chunk); !s) return s;
      if (!out.write(buffer.data(), static_cast<std::streamsize>(chunk))) {
        return fail(files::write_error(path, "yazılamadı"));
      }
      left -= chunk;
    }
    out.close();
    if (!out) return fail(files::write_error(path, "yazılamadı"));
    std::error_code ec;
    fs::permissions(path, static_cast<fs::perms>(entry.mode & ~umask_), ec);  // as if the file were made here
    return skip_padding(entry.size);
  }

  Status make_folder(const fs::path& path, std::uint64_t size) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec && !fs::is_directory(path)) return fail(files::write_error(path, failure_text::system_text(ec)));
    return skip(size);
  }

  Status make_symlink(const fs::path& path, const Entry& entry) {
    fs::path link(entry.link_name);
    fs::path resolved = (path.parent_path() / link).lexically_normal();
    fs::path inside = resolved.lexically_relative(target_);
    if (entry.link_name.empty() || link.is_absolute() || inside.empty() || *inside.begin() == "..") {
      return fail("Arşivdeki bağlantı hedef klasörün dışını gösteriyor: " + text::to_valid_utf8(entry.name));
    }
    if (Status s = prepare_place(path); !s) return s;
    std::error_code ec;
    fs::create_symlink(link, path, ec);
    if (ec) return fail(files::write_error(path, failure_text::system_text(ec)));
    links_.push_back(path);
    return skip(entry.size);
  }

  Status copy_hard_link(const fs::path& path, const Entry& entry) {
    auto source = files::safe_join(target_, plain_name(entry.link_name));
    if (!source) return fail("Arşivdeki bağlantı geçersiz: " + text::to_valid_utf8(entry.name));
    if (Status s = refuse_links_above(*source); !s) return s;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(*source, ec))) {
      return fail("Arşivdeki bağlantı geçersiz: " + text::to_valid_utf8(entry.name));
    }
    if (Status s = prepare_place(path); !s) return s;
    fs::copy_file(*source, path, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail(files::write_error(path, failure_text::system_text(ec)));
    return skip(entry.size);
  }

  // Each link was checked by its own text; a chain of links can still lead out, so resolve them all,
  // also those that point at nothing yet.
  Status verify_links() {
    for (const fs::path& link : links_) {
      if (!stays_inside(target_, link.lexically_relative(target_))) {
        return fail("Arşivdeki bağlantı hedef klasörün dışını gösteriyor: " +
                    text::to_valid_utf8(link.lexically_relative(target_).string()));
      }
    }
    return ok_status();
  }

  GzipReader& reader_;
  fs::path target_;
  unsigned umask_;
  std::vector<fs::path> links_;
};

}  // namespace

Status extract_tar_gz(const fs::path& archive, const fs::path& target, unsigned creation_mask) {
  GzipReader reader(archive);
  if (!reader.opened()) return fail("Arşiv açılamadı: " + text::to_valid_utf8(archive.string()));
  fs::path root = target.lexically_normal();
  if (root.filename().empty()) root = root.parent_path();  // no trailing separator
  return Extractor(reader, root, creation_mask).run();
}

}  // namespace tar
