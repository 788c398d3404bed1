// A short-lived cache of statistics answers, so that pages and the client mod can poll cheaply. An entry
// serves while 29 whole seconds or fewer have passed since it was stored; the map is emptied before an
// insert once it holds 65 entries, instead of evicting single entries.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "common/clock.h"
#include "common/json.h"

namespace server_api {

class AnswerCache {
 public:
  static constexpr std::size_t kClearAt = 65;

  // The stored answer while it is fresh, else null; an older entry stays in place until replaced. Answers
  // are shared, never changed, so a hit copies nothing under the lock.
  std::shared_ptr<const Json> lookup(const std::string& key) const;
  void store(const std::string& key, const Json& answer);
  void store(const std::string& key, std::shared_ptr<const Json> answer);
  std::size_t size() const;
  void clear();

 private:
  using Entry = std::pair<clocks::SteadyTime, std::shared_ptr<const Json>>;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace server_api
