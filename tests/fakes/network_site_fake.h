// The network's web site as far as the launcher's resource pack is concerned: "/texture/generated.zip"
// with its ETag, answering conditional requests.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "fakes/fake_server.h"

namespace fakes {

class NetworkSiteFake {
 public:
  NetworkSiteFake();

  // Sends the network's web origin to this fake.
  void route(UrlRewrite& rewrite) const;

  // The published pack; without an ETag none is sent.
  void set_pack(std::string bytes, std::optional<std::string> etag);
  // Every GET of the pack answers this status without a body (HEAD still answers normally).
  void fail_downloads_with(int status);

  std::size_t heads() const { return count("HEAD"); }
  std::size_t gets() const { return count("GET"); }
  FakeServer& server() { return server_; }

  static constexpr const char* kPackPath = "/texture/generated.zip";

 private:
  std::size_t count(const std::string& method) const;

  mutable std::mutex mutex_;
  std::string bytes_;
  std::optional<std::string> etag_;
  int failure_status_ = 0;
  FakeServer server_;  // last: stops before the state its handlers use goes away
};

}  // namespace fakes
