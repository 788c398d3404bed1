// Failure reasons of libcurl and the system turned into the user's language in one place.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <string>
#include <vector>

#include "common/failure_text.h"
#include "services/http.h"

namespace {

using failure_text::Reason;

// Each case runs a libcurl result and an OS error number through http::transport_reason and then
// failure_text::turkish, and expects the exact Turkish text. The os_error column changes the
// outcome only for CURLE_COULDNT_CONNECT here: ECONNREFUSED, the two unreachable errors and
// ETIMEDOUT each get their own text, while 0 falls back to the generic connection text.
// CURLE_BAD_CONTENT_ENCODING gets that same generic text.
TEST(FailureText, LibcurlResultsReadInTurkish) {
  struct Case {
    CURLcode code;
    long os_error;
    std::string text;
  };
  const std::vector<Case> cases = {
      {CURLE_COULDNT_RESOLVE_HOST, 0, "sunucu adı çözümlenemedi; internet bağlantınızı kontrol edin"},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, "sunucu bağlantıyı reddetti"},
      {CURLE_COULDNT_CONNECT, ENETUNREACH, "sunucuya ulaşılamıyor; ağ bağlantınızı kontrol edin"},
      {CURLE_COULDNT_CONNECT, EHOSTUNREACH, "sunucuya ulaşılamıyor; ağ bağlantınızı kontrol edin"},
      {CURLE_COULDNT_CONNECT, ETIMEDOUT, "zaman aşımı"},
      {CURLE_COULDNT_CONNECT, 0, "bağlantı hatası"},
      {CURLE_OPERATION_TIMEDOUT, 0, "zaman aşımı"},
      {CURLE_PEER_FAILED_VERIFICATION, 0, "sunucunun güvenlik sertifikası doğrulanamadı"},
      {CURLE_SSL_CONNECT_ERROR, 0, "güvenli bağlantı kurulamadı"},
      {CURLE_RECV_ERROR, 0, "bağlantı koptu"},
      {CURLE_GOT_NOTHING, 0, "sunucu yanıt vermedi"},
      {CURLE_PARTIAL_FILE, 0, "yanıt eksik geldi"},
      {CURLE_FILESIZE_EXCEEDED, 0, "veri izin verilen boyuttan büyük"},
      {CURLE_ABORTED_BY_CALLBACK, 0, "işlem yarıda kesildi"},
      {CURLE_TOO_MANY_REDIRECTS, 0, "çok fazla yönlendirme"},
      {CURLE_BAD_CONTENT_ENCODING, 0, "bağlantı hatası"},
  };
  for (const Case& c : cases) {
    // The streamed libcurl description and error number label a failing row, so the report shows
    // which case broke.
    EXPECT_EQ(failure_text::turkish(http::transport_reason(c.code, c.os_error)), c.text)
        << curl_easy_strerror(c.code) << " / " << c.os_error;
  }
}

// Every errno value must read the same whether it is passed as a raw int to errno_text or wrapped
// in a system_category error_code for system_text. EPROTO has no text of its own and gets the
// generic system text.
TEST(FailureText, SystemErrorsReadInTurkish) {
  struct Case {
    int error;
    std::string text;
  };
  const std::vector<Case> cases = {
      {ECONNREFUSED, "sunucu bağlantıyı reddetti"},
      {ECONNRESET, "bağlantı koptu"},
      {EPIPE, "bağlantı koptu"},
      {ETIMEDOUT, "zaman aşımı"},
      {EINTR, "işlem yarıda kesildi"},
      {EFBIG, "veri izin verilen boyuttan büyük"},
      {EACCES, "erişim izni yok"},
      {EROFS, "dosya sistemi salt okunur"},
      {ENOTDIR, "yolun bir parçası klasör değil"},
      {ENOENT, "dosya veya klasör bulunamadı"},
      {ENOSPC, "diskte yer kalmadı"},
      {EEXIST, "aynı adda bir dosya zaten var"},
      {EBUSY, "dosya başka bir program tarafından kullanılıyor"},
      {EMFILE, "açık dosya sınırına ulaşıldı"},
      {EPROTO, "sistem hatası"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_text::errno_text(c.error), c.text) << c.error;
    // Both paths are checked per case, so a value added to one mapping but not the other fails
    // here.
    EXPECT_EQ(failure_text::system_text(std::error_code(c.error, std::system_category())), c.text) << c.error;
  }
  // Another library's codes are not errno values.
  EXPECT_EQ(failure_text::reason_of(std::make_error_code(std::future_errc::broken_promise)), Reason::other_system);
}

// set_technical_log installs a sink that receives lines of the form "[Failure] <Turkish text>:
// <technical detail>". The functions still return only the Turkish text. For an errno value the
// detail is its generic_category message; for describe it is the string that was passed in.
TEST(FailureText, TheTechnicalTextGoesOnlyToTheLog) {
  std::vector<std::string> lines;
  // The lambda holds lines by reference, so the sink must be cleared before lines goes out of
  // scope at the end of the test.
  failure_text::set_technical_log([&lines](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(failure_text::errno_text(ECONNREFUSED), "sunucu bağlantıyı reddetti");
  EXPECT_EQ(failure_text::describe(Reason::name_not_resolved, "Could not resolve host: files.example"),
            "sunucu adı çözümlenemedi; internet bağlantınızı kontrol edin");
  // Passing nullptr removes the sink, so the ENOSPC call below logs nothing and the vector holds
  // exactly the two earlier lines.
  failure_text::set_technical_log(nullptr);
  EXPECT_EQ(failure_text::errno_text(ENOSPC), "diskte yer kalmadı");  // no log: only the Turkish text
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[Failure] sunucu bağlantıyı reddetti: " + std::error_code(ECONNREFUSED, std::generic_category()).message(),
                       "[Failure] sunucu adı çözümlenemedi; internet bağlantınızı kontrol edin: Could not resolve host: "
                       "files.example"}));
}

}  // namespace
