#include "server_api/typing_flags.h"

#include <algorithm>
#include <vector>

#include "common/unicode_lower.h"

namespace server_api {

namespace {

using FlagMap = decltype(TypingFlagsState::typing_until);

void drop_expired(FlagMap& flags, std::uint64_t now_ms) {
  std::erase_if(flags, [now_ms](const auto& flag) { return flag.second <= now_ms; });
}

// Makes room for one more flag; called with the lock held. A map full of live flags gives up the quarter
// that ends soonest at once, so a flood of signals costs one sweep per thousand, not one per signal.
void make_room(FlagMap& flags, std::uint64_t now_ms) {
  if (flags.size() < kMaxTypingFlags) return;
  drop_expired(flags, now_ms);
  if (flags.size() < kMaxTypingFlags) return;
  std::vector<std::uint64_t> deadlines;
  deadlines.reserve(flags.size());
  for (const auto& flag : flags) deadlines.push_back(flag.second);
  auto cutoff = deadlines.begin() + static_cast<std::ptrdiff_t>(kMaxTypingFlags / 4);
  std::nth_element(deadlines.begin(), cutoff, deadlines.end());
  drop_expired(flags, *cutoff);
}

}  // namespace

TypingFlagsState& typing_flags() {
  static TypingFlagsState flags;
  return flags;
}

std::string typing_key(std::string_view typer, std::string_view partner) {
  return text::to_lower_full(typer) + "->" + text::to_lower_full(partner);
}

void set_typing(TypingFlagsState& flags, const std::string& key, bool typing, std::uint64_t now_ms) {
  std::lock_guard lock(flags.mutex);
  if (!typing) {
    flags.typing_until.erase(key);
    return;
  }
  auto found = flags.typing_until.find(key);
  if (found != flags.typing_until.end()) {
    found->second = now_ms + kTypingFlagMs;
    return;
  }
  make_room(flags.typing_until, now_ms);
  flags.typing_until.emplace(key, now_ms + kTypingFlagMs);
}

bool is_typing(TypingFlagsState& flags, const std::string& key, std::uint64_t now_ms) {
  std::lock_guard lock(flags.mutex);
  auto found = flags.typing_until.find(key);
  if (found == flags.typing_until.end()) return false;
  if (now_ms < found->second) return true;
  flags.typing_until.erase(found);
  return false;
}

}  // namespace server_api
