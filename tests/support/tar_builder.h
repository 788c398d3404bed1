// Builds tar and tar.gz archives in memory for tests, including entries no well-behaved tool writes.
#pragma once

#include <string>
#include <vector>

namespace testkit {

class TarBuilder {
 public:
  TarBuilder& file(std::string name, std::string content, unsigned mode = 0644);
  TarBuilder& folder(std::string name, unsigned mode = 0755);
  TarBuilder& symlink(std::string name, std::string target);
  TarBuilder& hard_link(std::string name, std::string target);
  // Any entry as it is; names over 100 bytes get a GNU long-name entry before them.
  TarBuilder& entry(char type, std::string name, std::string link, std::string content, unsigned mode);

  std::string tar() const;     // with the two closing zero blocks
  std::string tar_gz() const;  // gzip-compressed

 private:
  std::string bytes_;
};

// gzip-compresses bytes.
std::string gzip(const std::string& bytes);

}  // namespace testkit
