/*
 * Serves one resource pack whose bytes, ETag and forced failure status are held under a mutex, so
 * set_pack and fail_downloads_with can change them while the server runs.
 */
#include "fakes/network_site_fake.h"

#include "common/network_config.h"

namespace fakes {

NetworkSiteFake::NetworkSiteFake() {
  server_.on_get(kPackPath, [this](const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    if (failure_status_ != 0 && request.method == "GET") return Reply::status_only(failure_status_);
    // The If-None-Match value must equal the ETag exactly; with no stored ETag or no header, no
    // 304 is sent.
    if (etag_ && request.header("If-None-Match") == etag_) return Reply::status_only(304).with_header("ETag", *etag_);
    Reply reply = Reply::bytes(bytes_, "application/zip");
    if (etag_) reply.with_header("ETag", *etag_);
    return reply;
  });
}

void NetworkSiteFake::route(UrlRewrite& rewrite) const {
  rewrite.add(std::string(network_config::web_origin()), server_);
}

void NetworkSiteFake::set_pack(std::string bytes, std::optional<std::string> etag) {
  std::lock_guard lock(mutex_);
  bytes_ = std::move(bytes);
  etag_ = std::move(etag);
  // Publishing a pack also ends any failure set before.
  failure_status_ = 0;
}

void NetworkSiteFake::fail_downloads_with(int status) {
  std::lock_guard lock(mutex_);
  failure_status_ = status;
}

std::size_t NetworkSiteFake::count(const std::string& method) const {
  std::size_t n = 0;
  for (const RecordedRequest& request : server_.requests_to(kPackPath)) n += request.method == method ? 1 : 0;
  return n;
}

}  // namespace fakes
