#include "common/files.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "common/text.h"
#include "platform/file_system.h"

namespace files {

std::string write_error(const fs::path& path, const std::string& reason) {
  return "Dosya yazma hatası (" + path.string() + "): " + reason;
}

Result<std::string> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("Dosya okunamadı (" + path.string() + ")");
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("Dosya okunamadı (" + path.string() + ")");
  return data;
}

Status write_atomic(const fs::path& path, std::string_view bytes, WriteOptions options) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  if (options.create_parents && path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail(write_error(path, ec.message()));
  }
  fs::path temp = path;
  temp += ".tmp-" + std::to_string(platform::current_process_id()) + "-" + std::to_string(counter++);
  Status written = platform::write_file_synced(temp, bytes, options.private_mode);
  if (!written) {
    fs::remove(temp, ec);
    return fail(write_error(path, written.error()));
  }
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    return fail(write_error(path, ec.message()));
  }
  return ok_status();
}

Result<fs::path> safe_join(const fs::path& base, std::string_view relative) {
  auto refuse = [&] { return fail("Geçersiz dosya adı: " + text::to_valid_utf8(relative)); };
  if (relative.empty() || relative.find('\0') != std::string_view::npos ||
      relative.find('\\') != std::string_view::npos || relative.front() == '/') {
    return refuse();
  }
  if (relative.size() >= 2 && relative[1] == ':') return refuse();  // drive prefix
  for (const std::string& segment : text::split(relative, '/')) {
    if (segment == "." || segment == "..") return refuse();
  }
  fs::path joined = base;
  for (const std::string& segment : text::split(relative, '/')) {
    if (!segment.empty()) joined /= segment;
  }
  return joined;
}

bool is_within(const fs::path& base, const fs::path& path) {
  std::error_code ec;
  fs::path canonical_base = fs::weakly_canonical(base, ec);
  if (ec) return false;
  fs::path canonical_path = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto b = canonical_base.begin();
  auto p = canonical_path.begin();
  for (; b != canonical_base.end(); ++b, ++p) {
    if (b->empty()) continue;  // trailing separator
    if (p == canonical_path.end() || *p != *b) return false;
  }
  return true;
}

}  // namespace files
