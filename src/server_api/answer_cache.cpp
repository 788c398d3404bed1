/*
 * Guards one key-to-entry map with a mutex; every entry keeps its store time on the steady clock
 * next to a shared, immutable answer. lookup checks that age, and store replaces an entry or
 * empties the whole map once it is full.
 */
#include "server_api/answer_cache.h"

#include <chrono>

namespace server_api {

namespace {

constexpr std::chrono::seconds kFreshFor{29};

}  // namespace

std::shared_ptr<const Json> AnswerCache::lookup(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return nullptr;
  // duration_cast truncates, so an age of 29.9 s counts as 29 and still serves; 30 s misses.
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(clocks::steady_now() - found->second.first);
  if (age > kFreshFor) return nullptr;
  return found->second.second;
}

void AnswerCache::store(const std::string& key, const Json& answer) { store(key, std::make_shared<const Json>(answer)); }

void AnswerCache::store(const std::string& key, std::shared_ptr<const Json> answer) {
  // cleared and replaced outlive the lock, so the answers dropped by the clear or the swap are
  // freed after it is released.
  decltype(entries_) cleared;
  Entry replaced{clocks::steady_now(), std::move(answer)};
  std::lock_guard lock(mutex_);
  // At 65 entries the map is emptied even when key is already present, leaving only this entry.
  if (entries_.size() >= kClearAt) cleared.swap(entries_);
  std::swap(entries_[key], replaced);
}  // the answers put out are released after the lock

std::size_t AnswerCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void AnswerCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace server_api
