/*
 * Maps system error codes to a fixed set of reasons and each reason to a Turkish message. describe
 * also forwards the technical detail to an optional sink set with set_technical_log. The sink sits
 * in one function-local static guarded by a mutex. describe copies it under the lock and calls the
 * copy outside it, so a sink may call set_technical_log or describe without blocking. system_text
 * and errno_text chain reason_of into describe, with code.message() as the technical text.
 */
#include "common/failure_text.h"

#include <mutex>
#include <utility>

namespace failure_text {

namespace {

// Shared by every thread. The mutex guards only the sink's assignment and copying, not its calls.
struct TechnicalLog {
  std::mutex mutex;
  std::function<void(std::string_view)> sink;
};

TechnicalLog& technical_log() {
  static TechnicalLog log;
  return log;
}

}  // namespace

std::string_view turkish(Reason reason) {
  switch (reason) {
    case Reason::name_not_resolved: return "sunucu adı çözümlenemedi; internet bağlantınızı kontrol edin";
    case Reason::connection_refused: return "sunucu bağlantıyı reddetti";
    case Reason::unreachable: return "sunucuya ulaşılamıyor; ağ bağlantınızı kontrol edin";
    case Reason::timed_out: return "zaman aşımı";
    case Reason::certificate: return "sunucunun güvenlik sertifikası doğrulanamadı";
    case Reason::secure_channel: return "güvenli bağlantı kurulamadı";
    case Reason::connection_lost: return "bağlantı koptu";
    case Reason::no_answer: return "sunucu yanıt vermedi";
    case Reason::incomplete_answer: return "yanıt eksik geldi";
    case Reason::too_large: return "veri izin verilen boyuttan büyük";
    case Reason::interrupted: return "işlem yarıda kesildi";
    case Reason::unsupported_address: return "desteklenmeyen adres";
    case Reason::too_many_redirects: return "çok fazla yönlendirme";
    case Reason::no_permission: return "erişim izni yok";
    case Reason::read_only: return "dosya sistemi salt okunur";
    case Reason::not_found: return "dosya veya klasör bulunamadı";
    case Reason::not_a_folder: return "yolun bir parçası klasör değil";
    case Reason::is_a_folder: return "bu bir klasör";
    case Reason::folder_not_empty: return "klasör boş değil";
    case Reason::name_too_long: return "dosya adı çok uzun";
    case Reason::too_many_links: return "çok fazla bağlantı (link) iç içe";
    case Reason::other_disk: return "dosya başka bir diske taşınamaz";
    case Reason::disk_error: return "disk okuma/yazma hatası";
    case Reason::too_many_open_files: return "açık dosya sınırına ulaşıldı";
    case Reason::out_of_memory: return "bellek yetersiz";
    case Reason::invalid_value: return "geçersiz değer";
    case Reason::disk_full: return "diskte yer kalmadı";
    case Reason::already_exists: return "aynı adda bir dosya zaten var";
    case Reason::in_use: return "dosya başka bir program tarafından kullanılıyor";
    case Reason::damaged_archive: return "arşiv bozuk veya okunamıyor";
    case Reason::other_network: return "bağlantı hatası";
    case Reason::other_system: return "sistem hatası";
  }
  // Reached only for a value outside the enumerators.
  return "sistem hatası";
}

Reason reason_of(const std::error_code& code) {
  // Codes of other categories don't carry errno-style values, so they are not matched against
  // std::errc.
  if (code.category() != std::generic_category() && code.category() != std::system_category()) {
    return Reason::other_system;
  }
  // Several codes share one reason: for example, broken_pipe and not_connected both give
  // connection_lost. Reasons such as name_not_resolved or certificate never come from here;
  // callers must choose them directly.
  switch (static_cast<std::errc>(code.value())) {
    case std::errc::connection_refused: return Reason::connection_refused;
    case std::errc::host_unreachable:
    case std::errc::network_unreachable:
    case std::errc::network_down: return Reason::unreachable;
    case std::errc::timed_out: return Reason::timed_out;
    case std::errc::connection_reset:
    case std::errc::connection_aborted:
    case std::errc::broken_pipe:
    case std::errc::not_connected: return Reason::connection_lost;
    case std::errc::file_too_large:
    case std::errc::message_size:
    case std::errc::value_too_large: return Reason::too_large;
    case std::errc::interrupted:
    case std::errc::operation_canceled: return Reason::interrupted;
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted: return Reason::no_permission;
    case std::errc::read_only_file_system: return Reason::read_only;
    case std::errc::no_such_file_or_directory: return Reason::not_found;
    case std::errc::not_a_directory: return Reason::not_a_folder;
    case std::errc::is_a_directory: return Reason::is_a_folder;
    case std::errc::directory_not_empty: return Reason::folder_not_empty;
    case std::errc::filename_too_long: return Reason::name_too_long;
    case std::errc::too_many_symbolic_link_levels: return Reason::too_many_links;
    case std::errc::cross_device_link: return Reason::other_disk;
    case std::errc::io_error: return Reason::disk_error;
    case std::errc::too_many_files_open: return Reason::too_many_open_files;
    case std::errc::not_enough_memory: return Reason::out_of_memory;
    case std::errc::invalid_argument: return Reason::invalid_value;
    case std::errc::no_space_on_device: return Reason::disk_full;
    case std::errc::file_exists: return Reason::already_exists;
    case std::errc::device_or_resource_busy:
    case std::errc::text_file_busy: return Reason::in_use;
    default: return Reason::other_system;
  }
}

// Always returns the Turkish text, and logs only when a sink is set and the technical text is not
// empty. For example, describe(timed_out, "x") sends "[Failure] zaman aşımı: x" to the sink and
// returns "zaman aşımı".
std::string describe(Reason reason, std::string_view technical) {
  std::string text(turkish(reason));
  TechnicalLog& log = technical_log();
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard lock(log.mutex);
    sink = log.sink;
  }
  // A failure of the log's own writing comes back here from inside the sink: it is not logged again.
  thread_local bool in_sink = false;
  // in_sink is thread_local, so it only blocks re-entry on the same thread; other threads can
  // still log at the same time.
  if (sink && !technical.empty() && !in_sink) {
    in_sink = true;
    sink("[Failure] " + text + ": " + std::string(technical));
    in_sink = false;
  }
  return text;
}

std::string system_text(const std::error_code& code) { return describe(reason_of(code), code.message()); }

// The number is read as a generic (errno) value; for example, ENOENT maps to not_found.
std::string errno_text(int error) { return system_text(std::error_code(error, std::generic_category())); }

// Produces "message (errno N)". The message text comes from the code's category and is not
// translated.
std::string technical(const std::error_code& code) {
  return code.message() + " (errno " + std::to_string(code.value()) + ")";
}

// An empty function turns technical logging off.
void set_technical_log(std::function<void(std::string_view)> sink) {
  TechnicalLog& log = technical_log();
  std::lock_guard lock(log.mutex);
  log.sink = std::move(sink);
}

}  // namespace failure_text
