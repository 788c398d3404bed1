/*
 * Reads whole files, builds paths from names that come from outside, and tests whether one path
 * lies inside another. safe_join checks the raw name first and refuses it before any path is
 * built, then appends its slash-separated segments under base. is_within canonicalises both paths
 * and compares them component by component. Failures come back as Result errors with Turkish
 * messages that include the path or the refused name.
 */
#include "common/files.h"

#include <fstream>
#include <system_error>

#include "common/text.h"

namespace files {

std::string write_error(const fs::path& path, const std::string& reason) {
  return "Dosya yazma hatası (" + path.string() + "): " + reason;
}

Result<std::string> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("Dosya okunamadı (" + path.string() + ")");
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The opening check cannot see a read that fails part-way through; bad() after the copy catches
  // that, so a partial buffer is not returned as the whole file.
  if (in.bad()) return fail("Dosya okunamadı (" + path.string() + ")");
  return data;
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
    // Empty segments from doubled or trailing slashes are skipped, so "a//b/" joins as base/a/b.
    if (!segment.empty()) joined /= segment;
  }
  return joined;
}

bool is_within(const fs::path& base, const fs::path& path) {
  std::error_code ec;
  // weakly_canonical resolves "..", "." and symbolic links for the part of each path that exists,
  // so both sides are compared in the same resolved form.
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
