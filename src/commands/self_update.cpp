/*
 * Downloads the setup program for a self-update and hands control to it.
 * handle_start_update_download checks the address, claims the single download slot and calls
 * download_and_start, which makes a private temporary folder. download_to then streams the body
 * into a partial file while hashing it and emitting progress. Only after the size, ELF header and
 * any published sha256 pass is the file renamed, started detached and the process ended by a
 * detached thread.
 */
#include "commands/self_update.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "common/digest.h"
#include "common/failure_text.h"
#include "common/text.h"
#include "core/config.h"
#include "core/debug_log.h"
#include "core/threads.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "services/update_check.h"
#include "services/zarno_api_http.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

// Smallest accepted download, 512 KiB; anything shorter is reported as a broken file.
constexpr std::uint64_t kMinimumSize = 524'288;
// Only this many leading bytes are kept in Received::head; is_elf_executable reads up to offset 17
// of them.
constexpr std::size_t kHeadSize = 64;
constexpr auto kExitDelay = std::chrono::milliseconds(700);
constexpr std::string_view kBrokenFile = "İndirilen güncelleme dosyası geçersiz veya bozuk.";

// Shared by every call. It stays set after a successful start because the launcher is about to
// exit.
std::atomic<bool>& download_running() {
  static std::atomic<bool> running{false};
  return running;
}

// State shared by the two body-sink callbacks of one download; file stays empty until on_head has
// created the partial file.
struct Received {
  std::optional<platform::NewFile> file;
  std::optional<std::uint64_t> total;  // Content-Length when sent and not 0
  std::uint64_t written = 0;
  std::string head;  // the first bytes, for the executable check
  digest::Hasher sha256{digest::Algorithm::Sha256};
  std::string refusal;  // why the body was not taken
};

// Rounded share of total, capped at 100 if more bytes arrive than Content-Length said; for example
// 1,500,000 of 3,000,000 gives 50. total is never 0 here.
unsigned percent_of(std::uint64_t written, std::uint64_t total) {
  double percent = std::round(static_cast<double>(written) / static_cast<double>(total) * 100.0);
  return static_cast<unsigned>(std::min(percent, 100.0));
}

// Streams the setup program into the partial file; the error is the answer's text.
Status download_to(const std::string& url, const std::optional<std::string>& published_sha256, const fs::path& partial,
                   const EventEmitter& emit) {
  auto client = zarno_api::http_client(180);
  if (!client) return client.take_error();
  Received received;
  http::Request request = http::Request::get(url);
  request.sink = http::BodySink{
      .on_head =
          [&](const http::Response& head) {
            // A failing status refuses the body without creating a file; the HTTP error is
            // reported once send returns.
            if (!head.success()) return false;
            if (auto length = head.header("Content-Length")) {
              std::uint64_t value = std::strtoull(length->c_str(), nullptr, 10);
              // A missing, zero or unparsable length leaves total empty, so no progress is sent
              // until the final 100.
              if (value > 0) received.total = value;
            }
            auto file = platform::NewFile::create(partial, 0700);
            if (!file) {
              received.refusal = file.error();
              return false;
            }
            received.file.emplace(std::move(*file));
            return true;
          },
      .on_data =
          [&](std::string_view chunk) {
            // Fills head across chunks until it holds kHeadSize bytes, however small the chunks
            // are.
            if (received.head.size() < kHeadSize) received.head.append(chunk.substr(0, kHeadSize - received.head.size()));
            if (!received.file->write(chunk)) {
              received.refusal = "Dosya yazma hatası";
              return false;
            }
            received.sha256.update(chunk);
            received.written += chunk.size();
            if (received.total) emit("update-progress", percent_of(received.written, *received.total));
            return true;
          }};
  auto response = client->send(request);
  // Checked first so a file-creation or write error is reported instead of whatever send returned
  // after the callback stopped it.
  if (!received.refusal.empty()) return fail(received.refusal);
  if (!response) return response.take_error();
  if (!response->success()) return fail("Güncelleme indirilemedi: HTTP " + response->status_text());
  if (!received.file) return fail(std::string(kBrokenFile));
  if (Status closed = received.file->close(); !closed) return closed;
  if (received.written < kMinimumSize || !is_elf_executable(received.head)) return fail(std::string(kBrokenFile));
  if (published_sha256) {
    // A published value that is not 64 hex characters fails the same way as a mismatching digest.
    if (!text::is_hex_of_length(*published_sha256, 64) ||
        !digest::hex_equal(received.sha256.finish_hex(), *published_sha256)) {
      return fail("İndirilen güncelleme dosyası yayımlanan sha256 özetiyle uyuşmuyor.");
    }
  }
  return ok_status();
}

Status download_and_start(const std::string& url, const std::optional<std::string>& published_sha256,
                          const EventEmitter& emit) {
  auto folder = platform::make_private_dir(fs::temp_directory_path(), "zarno-update-");
  if (!folder) return folder.take_error();
  const fs::path partial = *folder / "ZarnoSetup.part";
  const fs::path final_path = *folder / "ZarnoSetup";
  debug_log::info("[Update] Downloading " + url + " -> " + text::to_valid_utf8(final_path.string()));
  std::error_code ec;
  if (Status downloaded = download_to(url, published_sha256, partial, emit); !downloaded) {
    fs::remove_all(*folder, ec);
    return downloaded;
  }
  // The final name appears only for a file that passed every check, so a partial download is never
  // started.
  fs::rename(partial, final_path, ec);
  if (ec) {
    fs::remove_all(*folder, ec);
    return fail("Kurulum dosyası hazırlanamadı: " + failure_text::system_text(ec));
  }
  emit("update-progress", 100);
  // On success the folder is kept, since the setup program is started from it.
  if (Status started = platform::start_detached({final_path.string(), "/S"}); !started) {
    return fail("Güncelleyici başlatılamadı: " + started.error());
  }
  return ok_status();
}

// Only the address a checked manifest named, or the default setup address, and only over https.
// The answer: the sha256 published for it, when there is one.
Result<std::optional<std::string>> checked_address(const std::string& url) {
  if (url.starts_with("http://")) return fail("Güncelleme yalnızca https ile indirilebilir.");
  if (!url.starts_with("https://")) return fail("Geçersiz güncelleme URL adresi.");
  // A manifest-named address brings its own sha256, which may be absent; the default address has
  // none, so it is checked by size and header only.
  if (auto named = zarno_api::named_setup(url)) return named->sha256;
  if (url == zarno_api::default_setup_url()) return std::optional<std::string>();
  return fail("Güncelleme yalnızca güncelleme denetiminin bildirdiği adresten indirilebilir.");
}

}  // namespace

bool is_elf_executable(std::string_view head) {
  if (head.size() < 18 || !head.starts_with("\x7f" "ELF")) return false;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(head[at])); };
  unsigned type = 0;
  // Byte 5 selects byte order, 1 little-endian and 2 big-endian; for example little-endian bytes
  // 03 00 at offsets 16 and 17 give type 3.
  if (byte(5) == 1) {
    type = byte(16) | (byte(17) << 8);
  } else if (byte(5) == 2) {
    type = (byte(16) << 8) | byte(17);
  } else {
    return false;
  }
  constexpr unsigned kExecutable = 2, kSharedObject = 3;  // a position-independent program is the latter
  return type == kExecutable || type == kSharedObject;
}

Json handle_start_update_download(const std::string& url, const EventEmitter& emit) {
  std::string address(text::trim(url));
  if (address.empty()) address = zarno_api::default_setup_url();
  auto refuse = [&](const std::string& error) {
    emit("update-error", error);
    return Json{{"success", false}, {"error", error}};
  };
  auto published_sha256 = checked_address(address);
  if (!published_sha256) return refuse(published_sha256.error());
  // exchange claims the slot atomically, so a concurrent second call is refused without touching
  // the running download.
  if (download_running().exchange(true)) return refuse("Güncelleme zaten indiriliyor.");
  Status done = download_and_start(address, *published_sha256, emit);
  if (!done) {
    download_running() = false;
    return refuse(done.error());
  }
  // The setup program replaces this launcher; the page gets its answer first.
  threads::start_detached("update exit", [] {
    // The delay gives the success answer time to reach the page; _Exit ends the process without
    // running destructors or exit handlers.
    std::this_thread::sleep_for(kExitDelay);
    std::_Exit(0);
  });
  return Json{{"success", true}};
}

}  // namespace commands
