// The system a game is prepared for: how version files name it and how its class path is joined.
#pragma once

#include <string_view>
#include <vector>

namespace platform {

struct Target {
  std::string_view os_name;      // "name" of a rule's "os" object
  std::vector<std::string_view> arch_names;  // "arch" values of a rule's "os" object that match
  std::string_view natives_key;  // key of a library's "natives" map
  std::string_view arch_bits;    // replaces "${arch}" in a natives classifier
  // Natives jars of the same system built for another processor (their rules rarely say so).
  std::vector<std::string_view> foreign_native_suffixes;
  char class_path_separator = ':';
};

const Target& windows_x64();
const Target& linux_x64();
// The system this launcher runs on.
const Target& host_target();

}  // namespace platform
