// The typing signals of the chat: who types to whom, kept in memory for a few seconds. The map stays
// bounded: expired flags are swept out when it fills, and a full map of live flags gives up those that
// end soonest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server_api {

// Who types to whom: "sender->receiver" (both lower case) to the moment, in milliseconds since the
// Unix epoch, until which the sender counts as typing. Memory only.
struct TypingFlagsState {
  std::mutex mutex;
  std::unordered_map<std::string, std::uint64_t> typing_until;
};

// The process's flags, shared by the HTTP routes and the page's channels.
TypingFlagsState& typing_flags();

inline constexpr std::uint64_t kTypingFlagMs = 4500;
inline constexpr std::size_t kMaxTypingFlags = 4096;

// "typer->partner", both names lower-cased by the full Unicode rules.
std::string typing_key(std::string_view typer, std::string_view partner);

// Sets the flag until now_ms + kTypingFlagMs, or clears it.
void set_typing(TypingFlagsState& flags, const std::string& key, bool typing, std::uint64_t now_ms);

// True while the flag's deadline lies after now_ms; an expired flag is removed.
bool is_typing(TypingFlagsState& flags, const std::string& key, std::uint64_t now_ms);

}  // namespace server_api
