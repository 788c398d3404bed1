/*
 * Serialises collected zip entries into a stored archive. bytes() writes the junk, then each
 * entry's local header, name, local extra, data and optional data descriptor. At the same time it
 * builds that entry's central record in a second buffer, then appends that directory and an end
 * record with counts, sizes, offset and comment. The builder methods only store their arguments
 * and return *this for chaining. Nothing is validated, so names, flags and offsets reach the bytes
 * exactly as given. zip_u16 and zip_u32 read the same little-endian fields back for assertions.
 */
#include "support/raw_zip.h"

#include <zlib.h>

namespace testkit {
namespace {

// Writes the low 16 bits, least significant byte first; any higher bits are dropped.
void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// The CRC-32 of the data as given, which for stored entries is also the data written.
std::uint32_t crc_of(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// General-purpose bit 3: the CRC and sizes follow the data instead of sitting in the local header.
constexpr std::uint16_t kDataDescriptorFlag = 1u << 3;

}  // namespace

RawZip& RawZip::junk(std::string bytes) {
  junk_ = std::move(bytes);
  return *this;
}

RawZip& RawZip::entry(RawZipEntry entry) {
  entries_.push_back(std::move(entry));
  return *this;
}

RawZip& RawZip::file(std::string name, std::string data, std::uint16_t flags) {
  RawZipEntry plain;
  plain.name = std::move(name);
  plain.data = std::move(data);
  plain.flags = flags;
  return entry(std::move(plain));
}

RawZip& RawZip::comment(std::string text) {
  comment_ = std::move(text);
  return *this;
}

std::string RawZip::bytes() const {
  std::string out = junk_;
  std::string central;
  for (const RawZipEntry& e : entries_) {
    // The offset counts the junk, so with two junk bytes the first entry's local header is at
    // offset 2.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc_of(e.data);
    const auto size = static_cast<std::uint32_t>(e.data.size());
    const bool descriptor = (e.flags & kDataDescriptorFlag) != 0;

    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, 0);  // stored
    put16(out, 0);  // time
    put16(out, 0x21);  // date: 1980-01-01
    // With bit 3 set, the local header gets zero CRC and sizes. The real values go only into the
    // descriptor after the data and into the central record. Compressed and uncompressed sizes are
    // equal because nothing is compressed.
    put32(out, descriptor ? 0 : crc);
    put32(out, descriptor ? 0 : size);
    put32(out, descriptor ? 0 : size);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, static_cast<std::uint32_t>(e.local_extra.size()));
    out += e.name;
    out += e.local_extra;
    out += e.data;
    if (descriptor) {
      put32(out, 0x08074b50);
      put32(out, crc);
      put32(out, size);
      put32(out, size);
    }

    // The central record always carries the true CRC and sizes, whatever the flags say.
    put32(central, 0x02014b50);
    put16(central, 20);  // made by
    put16(central, 20);  // needed
    put16(central, e.flags);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, static_cast<std::uint32_t>(e.central_extra.size()));
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    // A local_offset set on the entry replaces the real offset, so the central record can point
    // where no local header is.
    put32(central, e.local_offset.value_or(offset));
    central += e.name;
    central += e.central_extra;
  }
  // The central directory begins right after the last entry's data or descriptor. The end record
  // takes its size and offset from the two buffers.
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // Entries on this disk and total entries are the same count, since the archive is a single disk.
  put16(out, static_cast<std::uint32_t>(entries_.size()));
  put16(out, static_cast<std::uint32_t>(entries_.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, static_cast<std::uint32_t>(comment_.size()));
  out += comment_;
  return out;
}

std::string tiny_jar(const std::string& seed) {
  return RawZip().file("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nSeed: " + seed + "\n").bytes();
}

// The caller must keep offset + 1 inside bytes; the bytes are read as unsigned so values of 0x80
// and above don't sign-extend.
std::uint16_t zip_u16(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

std::uint32_t zip_u32(const std::string& bytes, std::size_t offset) {
  return zip_u16(bytes, offset) | (static_cast<std::uint32_t>(zip_u16(bytes, offset + 2)) << 16);
}

}  // namespace testkit
