/*
 * Appends tar entries to one growing string, each a 512-byte header followed by content padded to
 * whole blocks. tar() adds the two zero blocks that close an archive, and tar_gz() passes that
 * result through gzip. The shorthand methods only pick the type flag, link and mode and then call
 * entry. entry writes a GNU long-name entry first when a name exceeds the 100-byte field.
 */
#include "support/tar_builder.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace testkit {

namespace {

constexpr std::size_t kBlock = 512;

// Zero-padded octal digits filling width - 1 bytes, then NUL.
void put_octal(char* field, std::size_t width, unsigned long long value) {
  // Digits are written from the right, so put_octal(field, 8, 0644) gives "0000644" and a NUL. A
  // value needing more than width - 1 digits loses its high digits.
  for (std::size_t i = width - 1; i-- > 0; value /= 8) field[i] = static_cast<char>('0' + value % 8);
  field[width - 1] = '\0';
}

std::string header(char type, const std::string& name, const std::string& link, std::size_t size, unsigned mode) {
  std::string block(kBlock, '\0');
  // Names and links longer than 100 bytes are cut at the field; entry has already stored the full
  // name in a long-name entry.
  std::memcpy(block.data(), name.data(), std::min<std::size_t>(name.size(), 100));
  put_octal(block.data() + 100, 8, mode);
  // Owner, group and modification time are all written as zero.
  put_octal(block.data() + 108, 8, 0);
  put_octal(block.data() + 116, 8, 0);
  put_octal(block.data() + 124, 12, size);
  put_octal(block.data() + 136, 12, 0);
  block[156] = type;
  std::memcpy(block.data() + 157, link.data(), std::min<std::size_t>(link.size(), 100));
  // The magic "ustar", its NUL and the version "00" fill the eight bytes at offset 257.
  std::memcpy(block.data() + 257, "ustar\0" "00", 8);
  // The checksum field counts as eight spaces while summing. The sum is then written as six octal
  // digits and a NUL, which leaves the field's last byte a space.
  std::memset(block.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : block) sum += c;
  put_octal(block.data() + 148, 7, sum);
  return block;
}

std::string padded(std::string data) {
  // Rounds up to a multiple of 512: 513 bytes become 1024, and empty content stays empty.
  data.resize((data.size() + kBlock - 1) / kBlock * kBlock, '\0');
  return data;
}

}  // namespace

TarBuilder& TarBuilder::entry(char type, std::string name, std::string link, std::string content, unsigned mode) {
  if (name.size() > 100) {
    // The long name is stored with a trailing NUL, so its size is the name length plus one. The
    // real header that follows still carries the name cut to 100 bytes.
    bytes_ += header('L', "././@LongLink", "", name.size() + 1, 0644);
    bytes_ += padded(name + '\0');
  }
  bytes_ += header(type, name, link, content.size(), mode);
  bytes_ += padded(std::move(content));
  return *this;
}

TarBuilder& TarBuilder::file(std::string name, std::string content, unsigned mode) {
  return entry('0', std::move(name), "", std::move(content), mode);
}

TarBuilder& TarBuilder::folder(std::string name, unsigned mode) { return entry('5', std::move(name), "", "", mode); }

TarBuilder& TarBuilder::symlink(std::string name, std::string target) {
  return entry('2', std::move(name), std::move(target), "", 0777);
}

TarBuilder& TarBuilder::hard_link(std::string name, std::string target) {
  return entry('1', std::move(name), std::move(target), "", 0644);
}

std::string TarBuilder::tar() const { return bytes_ + std::string(2 * kBlock, '\0'); }

std::string TarBuilder::tar_gz() const { return gzip(tar()); }

std::string gzip(const std::string& bytes) {
  z_stream stream{};
  // A window of 15 plus 16 makes zlib write a gzip wrapper instead of its own zlib header.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // The buffer is sized to deflateBound plus slack so that a single Z_FINISH call can finish the
  // stream; any other outcome throws.
  std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  return out;
}

}  // namespace testkit
