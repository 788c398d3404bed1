// Builds stored (uncompressed) zip archives byte by byte, including the odd ones no tool writes:
// junk before the first header, flags that lie, data descriptors, local headers that are not there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

struct RawZipEntry {
  std::string name;
  std::string data;
  std::uint16_t flags = 0;           // bit 3 also writes a data descriptor and zero sizes locally
  std::string central_extra;         // extra field of the central record only
  std::string local_extra;           // extra field of the local header only
  std::optional<std::uint32_t> local_offset;  // replaces the true local-header offset in the central record
};

class RawZip {
 public:
  RawZip& junk(std::string bytes);  // before the first local header
  RawZip& entry(RawZipEntry entry);
  RawZip& file(std::string name, std::string data, std::uint16_t flags = 0);
  RawZip& comment(std::string text);
  std::string bytes() const;

 private:
  std::string junk_;
  std::vector<RawZipEntry> entries_;
  std::string comment_;
};

// A small valid jar (one manifest entry) whose bytes differ with the seed text.
std::string tiny_jar(const std::string& seed);

// Little-endian fields of a zip record.
std::uint16_t zip_u16(const std::string& bytes, std::size_t offset);
std::uint32_t zip_u32(const std::string& bytes, std::size_t offset);

}  // namespace testkit
