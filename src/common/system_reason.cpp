#include "common/system_reason.h"

#include <array>
#include <utility>

namespace system_reason {

namespace {

constexpr std::array<std::pair<std::errc, const char*>, 19> kTurkish{{
    {std::errc::no_such_file_or_directory, "böyle bir dosya ya da klasör yok"},
    {std::errc::not_a_directory, "yolun bir parçası klasör değil"},
    {std::errc::is_a_directory, "bu bir klasör"},
    {std::errc::permission_denied, "erişim izni yok"},
    {std::errc::operation_not_permitted, "işleme izin verilmiyor"},
    {std::errc::file_exists, "bu adla bir dosya zaten var"},
    {std::errc::directory_not_empty, "klasör boş değil"},
    {std::errc::no_space_on_device, "diskte yer kalmadı"},
    {std::errc::read_only_file_system, "dosya sistemi salt okunur"},
    {std::errc::text_file_busy, "dosya çalışan bir program tarafından kullanılıyor"},
    {std::errc::device_or_resource_busy, "dosya ya da aygıt meşgul"},
    {std::errc::filename_too_long, "dosya adı çok uzun"},
    {std::errc::too_many_symbolic_link_levels, "çok fazla bağlantı (link) iç içe"},
    {std::errc::cross_device_link, "dosya başka bir diske taşınamaz"},
    {std::errc::io_error, "disk okuma/yazma hatası"},
    {std::errc::too_many_files_open, "açık dosya sınırına ulaşıldı"},
    {std::errc::not_enough_memory, "bellek yetersiz"},
    {std::errc::invalid_argument, "geçersiz değer"},
    {std::errc::file_too_large, "dosya çok büyük"},
}};

}  // namespace

std::string turkish(const std::error_code& ec) {
  for (const auto& [condition, words] : kTurkish) {
    if (ec == condition) return words;
  }
  return "sistem hatası " + std::to_string(ec.value());
}

std::string technical(const std::error_code& ec) {
  return ec.message() + " (errno " + std::to_string(ec.value()) + ")";
}

}  // namespace system_reason
