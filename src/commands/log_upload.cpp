/*
 * Posts the console text, with secrets masked, as the "content" form field to the log-paste
 * service's /1/log endpoint and returns the parsed JSON reply. Each failing step (building the
 * client, sending, or parsing) ends early with its own error text.
 */
#include "commands/log_upload.h"

#include "common/network_config.h"
#include "common/redact.h"
#include "services/zarno_api_http.h"

namespace commands {

namespace {

constexpr std::uint64_t kUploadTimeoutSecs = 10;

Json upload_failure(const std::string& error) { return Json{{"success", false}, {"error", error}}; }

}  // namespace

Json handle_upload_mclogs(const std::string& log_text) {
  auto client = zarno_api::http_client(kUploadTimeoutSecs);
  if (!client) return upload_failure(client.error());
  // The paste is public: tokens and passwords in the log never leave the machine.
  auto request = http::Request::post_form(std::string(network_config::log_paste_api_base()) + "/1/log",
                                          {{"content", redact::secrets(log_text)}});
  // A non-success HTTP status is not a failure here; only a failed send or a body that is not JSON
  // is.
  auto response = client->send(request);
  if (!response) return upload_failure(response.error());
  auto answer = response->json();
  if (!answer) return upload_failure(answer.error());
  return *answer;
}

}  // namespace commands
