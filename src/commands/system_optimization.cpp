#include "commands/system_optimization.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "core/config.h"

namespace ipc_handlers {

namespace {

namespace fs = std::filesystem;

struct Tier {
  const char* name;
  int render_distance;
  int explosion_percent;
  int weather_percent;
  const char* jvm_args;
};

constexpr Tier kLowMemory{"Düşük Bellek", 24, 60, 50,
                          "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=150 "
                          "-XX:+UnlockExperimentalVMOptions -XX:+DisableExplicitGC -XX:G1NewSizePercent=25 "
                          "-XX:G1MaxNewSizePercent=35 -XX:G1HeapRegionSize=4M -XX:G1ReservePercent=15"};
constexpr Tier kBalanced{"Dengeli", 36, 85, 75,
                         "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=120 "
                         "-XX:+UnlockExperimentalVMOptions -XX:+DisableExplicitGC -XX:G1NewSizePercent=30 "
                         "-XX:G1MaxNewSizePercent=40 -XX:G1HeapRegionSize=8M -XX:G1ReservePercent=20"};
constexpr Tier kHigh{"Yüksek Performans", 48, 100, 100,
                     "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=80 "
                     "-XX:+UnlockExperimentalVMOptions -XX:+DisableExplicitGC -XX:+AlwaysPreTouch "
                     "-XX:G1NewSizePercent=30 -XX:G1MaxNewSizePercent=40 -XX:G1HeapRegionSize=8M "
                     "-XX:G1ReservePercent=20"};
constexpr Tier kUltra{"Ultra / Oyuncu", 64, 100, 100,
                      "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=60 "
                      "-XX:+UnlockExperimentalVMOptions -XX:+DisableExplicitGC -XX:+AlwaysPreTouch "
                      "-XX:G1NewSizePercent=30 -XX:G1MaxNewSizePercent=40 -XX:G1HeapRegionSize=16M "
                      "-XX:G1ReservePercent=20 -XX:InitiatingHeapOccupancyPercent=15"};

// Tier 3's first note names the processors and the heap in GB with one decimal.
std::string high_tier_first_note(std::uint64_t shown_processors, int heap_mb) {
  char size[32];
  std::snprintf(size, sizeof(size), "%.1f", heap_mb / 1024.0);
  return "16 GB RAM ve " + std::to_string(shown_processors) + " çekirdek algılandı: " + size +
         " GB RAM optimum bellek ayrıldı.";
}

Json tweaks(const Tier& tier, bool sign_nametag_optimisation) {
  return Json{{"unfocusedFpsEnabled", true},
              {"unfocusedFpsLimit", 15},
              {"signNametagOptEnabled", sign_nametag_optimisation},
              {"signRenderDist", tier.render_distance},
              {"nametagRenderDist", tier.render_distance},
              {"particleControlEnabled", true},
              {"explosionParticlePercent", tier.explosion_percent},
              {"weatherDensityPercent", tier.weather_percent}};
}

// The data root's copy first, then each instance's in listing order; only files that exist.
std::vector<fs::path> core_config_files(const fs::path& game_root) {
  std::vector<fs::path> candidates{game_root / "config" / "zarno-core.json"};
  std::error_code ec;
  fs::directory_iterator it(game_root / "instances", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    candidates.push_back(it->path() / "config" / "zarno-core.json");
  }
  std::vector<fs::path> existing;
  for (const fs::path& candidate : candidates) {
    if (fs::is_regular_file(candidate, ec)) existing.push_back(candidate);
  }
  return existing;
}

bool patch_core_config(const fs::path& file, const Json& tweak_values) {
  auto text = files::read_all(file);
  if (!text) return false;
  auto config = json_io::parse_lenient(*text);
  if (!config || !config->is_object()) return false;
  for (const auto& [key, value] : tweak_values.items()) (*config)[key] = value;
  return files::write_atomic(file, json_io::pretty(*config), {.create_parents = false}).ok();
}

}  // namespace

Json compute_system_optimization_for_specs(std::uint64_t total_ram_gb, std::uint64_t available_ram_gb,
                                           std::uint64_t processors, const std::string& processor_model) {
  std::uint64_t shown_processors = processors < 3 ? 2 : processors;
  const Tier& tier = total_ram_gb <= 4 ? kLowMemory : total_ram_gb <= 8 ? kBalanced : total_ram_gb <= 16 ? kHigh : kUltra;
  int heap_mb = 0;
  Json notes;
  if (&tier == &kLowMemory) {
    heap_mb = 2048;
    notes = {"4 GB RAM algılandı: Windows kararlılığı için 2 GB RAM ayrıldı.", "Düşük duraklamalı G1GC bayrakları seçildi.",
             "Lobi FPS ve parçacık/yağmur yoğunluğu performansa göre kısıldı."};
  } else if (&tier == &kBalanced) {
    heap_mb = 3584;
    notes = {"8 GB RAM algılandı: 3.5 GB optimum heap boyutu hesaplandı.",
             "Orta segment için takılma önleyici G1GC ayarları hazırlandı.",
             "Arka plan FPS kısıtlayıcı (15 FPS) ve lobi çizim optimizasyonu önerildi."};
  } else if (&tier == &kHigh) {
    heap_mb = processors >= 8 ? 6144 : 4096;
    notes = {high_tier_first_note(shown_processors, heap_mb),
             "AlwaysPreTouch + 80ms hedef duraklamalı G1GC ile chunk takılmaları azaltıldı.",
             "Arka plan FPS kısıtlayıcı (15 FPS) ile Alt+Tab GPU yükü optimize edildi."};
  } else {
    heap_mb = 8192;
    notes = {"24 GB+ RAM algılandı: 8 GB ideal Minecraft üst sınırı seçildi (daha fazlası GC gecikmesi yapar).",
             "16M G1 bölge boyutu + AlwaysPreTouch ile en akıcı yüksek FPS profili oluşturuldu.",
             "Arka plan FPS kısıtlayıcı ile masaüstünde fan sesi azaltıldı."};
  }
  return Json{{"success", true},
              {"tier", tier.name},
              {"hardware",
               {{"totalRamGb", total_ram_gb},
                {"availableRamGb", available_ram_gb},
                {"cpuCores", shown_processors},
                {"cpuModel", processor_model}}},
              {"recommendedRamMb", heap_mb},
              {"recommendedJvmArgs", tier.jvm_args},
              {"notes", notes},
              {"zarnoCoreTweaks", tweaks(tier, total_ram_gb < 17)}};
}

Json compute_system_optimization_for_specs(const MachineSpecs& specs) {
  return compute_system_optimization_for_specs(specs.total_ram_gb, specs.available_ram_gb, specs.processors,
                                               specs.processor_model);
}

Json handle_get_system_optimization() {
  return compute_system_optimization_for_specs(
      machine_specs(platform::read_machine_snapshot(), platform::usable_processor_count()));
}

Json apply_system_optimization(const std::filesystem::path& game_root, Json recommendation) {
  const Json tweak_values = recommendation.value("zarnoCoreTweaks", Json::object());
  int patched = 0;
  for (const fs::path& file : core_config_files(game_root)) {
    if (patch_core_config(file, tweak_values)) ++patched;
  }
  recommendation["applied"] = true;
  recommendation["patchedCoreConfigs"] = patched;
  return recommendation;
}

Json handle_apply_system_optimization() {
  return apply_system_optimization(config::game_root_dir(), handle_get_system_optimization());
}

}  // namespace ipc_handlers
