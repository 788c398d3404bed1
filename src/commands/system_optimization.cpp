/*
 * Picks one of four fixed tiers from the machine's total memory and builds a JSON recommendation
 * from it: a Java heap, a G1 flag string, three notes and the core mod's tweak values. The high
 * tier differs from the others in two ways: its first note is built at call time, and its heap
 * rises to 6144 MB when 8 or more processors are reported. Applying computes a fresh
 * recommendation and gathers the zarno-core.json files of the data root and each instance. It
 * merges the tweak values into every file that parses as a JSON object, writes each back
 * atomically, and reports how many were written.
 */
#include "commands/system_optimization.h"

#include <array>
#include <cstdio>
#include <system_error>
#include <vector>

#include "common/files.h"
#include "core/config.h"
#include "platform/atomic_write.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

// One fixed profile. The heap, distances and percentages feed the answer and the tweaks, and the
// three notes are copied into the answer as an array.
struct Tier {
  const char* name;
  int heap_mb;
  int render_distance;
  int explosion_percent;
  int weather_percent;
  const char* jvm_args;
  std::array<const char*, 3> notes;  // the high tier's first note is built from the machine
};

constexpr Tier kLowMemory{
    .name = "Düşük Bellek",
    .heap_mb = 2048,
    .render_distance = 24,
    .explosion_percent = 60,
    .weather_percent = 50,
    .jvm_args = "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=150 -XX:+UnlockExperimentalVMOptions "
                "-XX:+DisableExplicitGC -XX:G1NewSizePercent=25 -XX:G1MaxNewSizePercent=35 -XX:G1HeapRegionSize=4M "
                "-XX:G1ReservePercent=15",
    .notes = {"4 GB RAM algılandı: Windows kararlılığı için 2 GB RAM ayrıldı.",
              "Düşük duraklamalı G1GC bayrakları seçildi.",
              "Lobi FPS ve parçacık/yağmur yoğunluğu performansa göre kısıldı."}};
constexpr Tier kBalanced{
    .name = "Dengeli",
    .heap_mb = 3584,
    .render_distance = 36,
    .explosion_percent = 85,
    .weather_percent = 75,
    .jvm_args = "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=120 -XX:+UnlockExperimentalVMOptions "
                "-XX:+DisableExplicitGC -XX:G1NewSizePercent=30 -XX:G1MaxNewSizePercent=40 -XX:G1HeapRegionSize=8M "
                "-XX:G1ReservePercent=20",
    .notes = {"8 GB RAM algılandı: 3.5 GB optimum heap boyutu hesaplandı.",
              "Orta segment için takılma önleyici G1GC ayarları hazırlandı.",
              "Arka plan FPS kısıtlayıcı (15 FPS) ve lobi çizim optimizasyonu önerildi."}};
constexpr Tier kHigh{
    .name = "Yüksek Performans",
    .heap_mb = 4096,
    .render_distance = 48,
    .explosion_percent = 100,
    .weather_percent = 100,
    .jvm_args = "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=80 -XX:+UnlockExperimentalVMOptions "
                "-XX:+DisableExplicitGC -XX:+AlwaysPreTouch -XX:G1NewSizePercent=30 -XX:G1MaxNewSizePercent=40 "
                "-XX:G1HeapRegionSize=8M -XX:G1ReservePercent=20",
    .notes = {"",
              "AlwaysPreTouch + 80ms hedef duraklamalı G1GC ile chunk takılmaları azaltıldı.",
              "Arka plan FPS kısıtlayıcı (15 FPS) ile Alt+Tab GPU yükü optimize edildi."}};
constexpr Tier kUltra{
    .name = "Ultra / Oyuncu",
    .heap_mb = 8192,
    .render_distance = 64,
    .explosion_percent = 100,
    .weather_percent = 100,
    .jvm_args = "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=60 -XX:+UnlockExperimentalVMOptions "
                "-XX:+DisableExplicitGC -XX:+AlwaysPreTouch -XX:G1NewSizePercent=30 -XX:G1MaxNewSizePercent=40 "
                "-XX:G1HeapRegionSize=16M -XX:G1ReservePercent=20 -XX:InitiatingHeapOccupancyPercent=15",
    .notes = {"24 GB+ RAM algılandı: 8 GB ideal Minecraft üst sınırı seçildi (daha fazlası GC gecikmesi yapar).",
              "16M G1 bölge boyutu + AlwaysPreTouch ile en akıcı yüksek FPS profili oluşturuldu.",
              "Arka plan FPS kısıtlayıcı ile masaüstünde fan sesi azaltıldı."}};

// The bounds are inclusive and checked in order, so 0 to 4 GB gives low memory, 5 to 8 balanced, 9
// to 16 high and 17 or more ultra. For example, 16 gives kHigh and 17 gives kUltra.
const Tier& tier_for(std::uint64_t total_ram_gb) {
  if (total_ram_gb <= 4) return kLowMemory;
  if (total_ram_gb <= 8) return kBalanced;
  if (total_ram_gb <= 16) return kHigh;
  return kUltra;
}

// Tier 3's first note names the processors and the heap in GB with one decimal.
std::string high_tier_first_note(std::uint64_t shown_processors, int heap_mb) {
  char size[32];
  // The heap is shown in GB with one decimal: 6144 / 1024.0 gives "6.0" and 4096 gives "4.0". The
  // buffer has ample room for any int heap.
  std::snprintf(size, sizeof(size), "%.1f", heap_mb / 1024.0);
  return "16 GB RAM ve " + std::to_string(shown_processors) + " çekirdek algılandı: " + size +
         " GB RAM optimum bellek ayrıldı.";
}

// The unfocused-FPS and particle switches are the same for every tier. Sign and nametag distances
// both use the tier's render distance, and the caller decides the sign/nametag switch.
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
  // The root's file is listed first, so it is also patched first.
  std::vector<fs::path> candidates{game_root / "config" / "zarno-core.json"};
  std::error_code ec;
  // If the instances folder is missing or unreadable, ec is set and the loop never runs. An error
  // while advancing stops the listing but keeps the entries already found. Plain files in the
  // folder also become candidates; they drop out at the regular-file check.
  fs::directory_iterator it(game_root / "instances", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    candidates.push_back(it->path() / "config" / "zarno-core.json");
  }
  std::vector<fs::path> existing;
  for (const fs::path& candidate : candidates) {
    // Each check overwrites ec. A failed check counts as "not a file" and skips that candidate.
    if (fs::is_regular_file(candidate, ec)) existing.push_back(candidate);
  }
  return existing;
}

// Returns false, without writing, when the file can't be read or its text isn't a JSON object.
// Tweak keys overwrite same-named keys, and every other key is kept. Parents are not created
// because the file's folder was just read from.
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
  // Fewer than 3 processors are shown as 2 (for example, 0, 1 and 2 all show 2). The shown count
  // goes into "cpuCores" and the high-tier note.
  const std::uint64_t shown_processors = processors < 3 ? 2 : processors;
  const Tier& tier = tier_for(total_ram_gb);
  // tier_for returns a reference to one of the constants, so comparing addresses identifies the
  // tier.
  const bool high = &tier == &kHigh;
  // Uses the real processor count, not the shown one. For example, 16 GB with 8 processors gives
  // 6144 MB, while 16 GB with 4 processors keeps 4096.
  const int heap_mb = high && processors >= 8 ? 6144 : tier.heap_mb;
  Json notes = tier.notes;
  if (high) notes[0] = high_tier_first_note(shown_processors, heap_mb);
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

// Reads a new machine snapshot on every call.
Json handle_get_system_optimization() {
  return compute_system_optimization_for_specs(
      machine_specs(platform::read_machine_snapshot(), platform::usable_processor_count()));
}

Json apply_system_optimization(const std::filesystem::path& game_root, Json recommendation) {
  // A recommendation without "zarnoCoreTweaks" merges an empty object. Each existing object file
  // is still rewritten unchanged and still counted.
  const Json tweak_values = recommendation.value("zarnoCoreTweaks", Json::object());
  int patched = 0;
  for (const fs::path& file : core_config_files(game_root)) {
    if (patch_core_config(file, tweak_values)) ++patched;
  }
  // "applied" is set even when no file was patched; "patchedCoreConfigs" carries the real count.
  recommendation["applied"] = true;
  recommendation["patchedCoreConfigs"] = patched;
  return recommendation;
}

Json handle_apply_system_optimization() {
  return apply_system_optimization(config::game_root_dir(), handle_get_system_optimization());
}

}  // namespace commands
