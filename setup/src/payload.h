// The files the setup program carries: the launcher and its icon, placed in the program's
// read-only data at build time.
#pragma once

#include <span>
#include <string_view>

namespace installer {

struct PayloadFile {
  std::string_view name;   // a plain file name
  std::string_view bytes;
};

using Payload = std::span<const PayloadFile>;

// The payload built into this executable.
Payload embedded_payload();
// The setup window's background picture (PNG), carried but never installed.
std::string_view embedded_background();

}  // namespace installer
