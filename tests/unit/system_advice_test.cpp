// The machine summary, the optimisation advisor and the core mod's configuration files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/machine_specs.h"
#include "commands/system_optimization.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// Builds a snapshot from GiB figures: the inner pair holds total and available bytes, followed by
// the processor brands.
platform::MachineSnapshot snapshot_of(double total_gib, double available_gib, std::vector<std::string> brands) {
  return {{static_cast<std::uint64_t>(total_gib * kGiB), static_cast<std::uint64_t>(available_gib * kGiB)},
          std::move(brands)};
}

TEST(SystemInfo, MemoryInWholeGibAndTheFirstProcessor) {
  struct Case {
    double total_gib;
    std::vector<std::string> brands;
    std::uint64_t memory;
    const char* model;
  };
  // The summary rounds memory to the nearest whole GiB with a floor of 1: 1.4 → 1, 15.6 → 16, 2.5
  // → 3, 0.3 → 1. The model is the first brand trimmed, and a blank or missing brand gives the
  // unknown text.
  const std::vector<Case> cases = {
      {1.4, {"  AMD Ryzen 5 5600  ", "other"}, 1, "AMD Ryzen 5 5600"},
      {15.6, {"Intel(R) Core(TM) i7"}, 16, "Intel(R) Core(TM) i7"},
      {0.3, {}, 1, "Bilinmeyen İşlemci"},
      {2.5, {" \t "}, 3, "Bilinmeyen İşlemci"},
  };
  for (const Case& c : cases) {
    // Only the total feeds totalMemory. The 1 GiB available is not shown, and javaExecutable is
    // java in each case.
    Json answer = commands::system_info_answer(snapshot_of(c.total_gib, 1, c.brands), "/home/ali/.morvadi");
    EXPECT_EQ(
        answer,
        (Json{{"success", true},
              {"totalMemory", c.memory},
              {"gameRoot", "/home/ali/.morvadi"},
              {"cpuModel", c.model},
              {"javaExecutable", "java"}}))
        << c.total_gib;
  }
  // A failed reading answers success false with the reading's own message.
  EXPECT_EQ(commands::system_info_answer(fail("okunamadı"), "/x"),
            (Json{{"success", false}, {"message", "okunamadı"}}));

  // This machine, through the platform layer.
  Json here = commands::handle_get_system_info();
  EXPECT_EQ(here["success"], true);
  EXPECT_GE(here["totalMemory"].get<std::uint64_t>(), 1u);
  EXPECT_FALSE(here["cpuModel"].get<std::string>().empty());
}

TEST(SystemOptimization, HardwareReadingAndItsFallbacks) {
  // Available 0.4 GiB is raised to 1, and the brand is trimmed.
  auto specs = commands::machine_specs(snapshot_of(15.9, 0.4, {" Ryzen "}), 12);
  EXPECT_EQ(specs.total_ram_gb, 16u);
  EXPECT_EQ(specs.available_ram_gb, 1u);
  EXPECT_EQ(specs.processors, 12u);
  EXPECT_EQ(specs.processor_model, "Ryzen");
  // Unlike the summary, machine_specs rounds up here: 1.2 GiB gives 2.
  EXPECT_EQ(commands::machine_specs(snapshot_of(1.2, 0.6, {}), std::nullopt).total_ram_gb, 2u);

  // A failed reading with no processor count falls back to 8 GB total, 4 available, 4 cores and
  // the unknown-processor text, which gives the Dengeli tier.
  Json fallback =
      commands::compute_system_optimization_for_specs(commands::machine_specs(fail("yok"), std::nullopt));
  EXPECT_EQ(fallback["tier"], "Dengeli");
  EXPECT_EQ(fallback["hardware"],
            (Json{{"totalRamGb", 8}, {"availableRamGb", 4}, {"cpuCores", 4}, {"cpuModel", "Bilinmeyen İşlemci"}}));

  Json here = commands::handle_get_system_optimization();
  EXPECT_EQ(here["success"], true);
  EXPECT_GE(here["hardware"]["cpuCores"].get<int>(), 2);
}

TEST(SystemOptimization, TiersAtTheirBoundaries) {
  struct Case {
    std::uint64_t total_gb;
    std::uint64_t processors;
    const char* tier;
    int heap;
    int render_distance;
    int explosion;
    int weather;
    std::uint64_t shown_processors;
  };
  // The tiers change at 4/5, 8/9 and 16/17 GB. Fewer than 2 processors are shown as 2. In the 9–16
  // GB tier the heap is 6144 MB at 8 processors but 4096 MB at 7 or 2.
  const std::vector<Case> cases = {
      {2, 4, "Düşük Bellek", 2048, 24, 60, 50, 4},
      {4, 1, "Düşük Bellek", 2048, 24, 60, 50, 2},
      {5, 0, "Dengeli", 3584, 36, 85, 75, 2},
      {8, 16, "Dengeli", 3584, 36, 85, 75, 16},
      {9, 8, "Yüksek Performans", 6144, 48, 100, 100, 8},
      {16, 7, "Yüksek Performans", 4096, 48, 100, 100, 7},
      {16, 2, "Yüksek Performans", 4096, 48, 100, 100, 2},
      {17, 4, "Ultra / Oyuncu", 8192, 64, 100, 100, 4},
      {128, 32, "Ultra / Oyuncu", 8192, 64, 100, 100, 32},
  };
  for (const Case& c : cases) {
    // Total and available are given here directly in whole GB, with 3 GB available in every case.
    Json answer = commands::compute_system_optimization_for_specs(c.total_gb, 3, c.processors, "CPU");
    SCOPED_TRACE(std::to_string(c.total_gb) + " GB, " + std::to_string(c.processors) + " processors");
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["tier"], c.tier);
    EXPECT_EQ(answer["recommendedRamMb"], c.heap);
    EXPECT_EQ(
        answer["hardware"],
        (Json{
            {"totalRamGb", c.total_gb}, {"availableRamGb", 3}, {"cpuCores", c.shown_processors}, {"cpuModel", "CPU"}}));
    EXPECT_EQ(answer["notes"].size(), 3u);
    EXPECT_EQ(answer["zarnoCoreTweaks"], (Json{{"unfocusedFpsEnabled", true},
                                               {"unfocusedFpsLimit", 15},
                                               {"signNametagOptEnabled", c.total_gb < 17},
                                               {"signRenderDist", c.render_distance},
                                               {"nametagRenderDist", c.render_distance},
                                               {"particleControlEnabled", true},
                                               {"explosionParticlePercent", c.explosion},
                                               {"weatherDensityPercent", c.weather}}));
  }

  Json eight = commands::compute_system_optimization_for_specs(12, 6, 8, "CPU");
  // The heap is shown in GB with one decimal: 6144 MB gives 6.0.
  EXPECT_EQ(eight["notes"][0], "16 GB RAM ve 8 çekirdek algılandı: 6.0 GB RAM optimum bellek ayrıldı.");
  EXPECT_EQ(eight["recommendedJvmArgs"],
            "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=80 -XX:+UnlockExperimentalVMOptions "
            "-XX:+DisableExplicitGC -XX:+AlwaysPreTouch -XX:G1NewSizePercent=30 -XX:G1MaxNewSizePercent=40 "
            "-XX:G1HeapRegionSize=8M -XX:G1ReservePercent=20");
  // One processor is shown as 2 and lowers the heap to 4096 MB, shown as 4.0.
  EXPECT_EQ(commands::compute_system_optimization_for_specs(12, 6, 1, "CPU")["notes"][0],
            "16 GB RAM ve 2 çekirdek algılandı: 4.0 GB RAM optimum bellek ayrıldı.");
  // At 32 GB the pause target drops from 80 to 60, the region size grows from 8M to 16M, and an
  // occupancy flag is added.
  EXPECT_EQ(commands::compute_system_optimization_for_specs(32, 6, 8, "CPU")["recommendedJvmArgs"],
            "-XX:+UseG1GC -XX:+ParallelRefProcEnabled -XX:MaxGCPauseMillis=60 -XX:+UnlockExperimentalVMOptions "
            "-XX:+DisableExplicitGC -XX:+AlwaysPreTouch -XX:G1NewSizePercent=30 -XX:G1MaxNewSizePercent=40 "
            "-XX:G1HeapRegionSize=16M -XX:G1ReservePercent=20 -XX:InitiatingHeapOccupancyPercent=15");
}

TEST(SystemOptimization, ApplyPatchesOnlyExistingCoreConfigObjects) {
  testkit::TempDir root;
  Json advice = commands::compute_system_optimization_for_specs(6, 3, 4, "CPU");

  // Nothing to patch: nothing is created.
  fs::create_directories(root / "instances" / "bare");
  // With no config file, applying still reports applied and creates no config directory, either at
  // the root or in an instance.
  Json answer = commands::apply_system_optimization(root.path(), advice);
  EXPECT_EQ(answer["applied"], true);
  EXPECT_EQ(answer["patchedCoreConfigs"], 0);
  EXPECT_FALSE(fs::exists(root / "config"));
  EXPECT_FALSE(fs::exists(root / "instances" / "bare" / "config"));

  const std::string own = R"({"hudColor":"#ff0","signRenderDist":99,"nested":{"keep":[1,2]}})";
  testkit::write_file(root / "config" / "zarno-core.json", own);
  testkit::write_file(root / "instances" / "pvp" / "config" / "zarno-core.json", "{}");
  const std::string array = "[1, 2]";
  const std::string broken = "{\"hudColor\": ";
  testkit::write_file(root / "instances" / "list" / "config" / "zarno-core.json", array);
  testkit::write_file(root / "instances" / "broken" / "config" / "zarno-core.json", broken);

  answer = commands::apply_system_optimization(root.path(), advice);
  // Only the two files holding JSON objects are patched. The array file and the broken file are
  // not counted.
  EXPECT_EQ(answer["patchedCoreConfigs"], 2);
  EXPECT_EQ(answer["tier"], "Dengeli");

  std::string written = testkit::read_file(root / "config" / "zarno-core.json");
  Json patched = Json::parse(written);
  EXPECT_EQ(patched["hudColor"], "#ff0");
  EXPECT_EQ(patched["nested"], (Json{{"keep", {1, 2}}}));
  // An existing tweak key is overwritten (99 → 36, the Dengeli distance), while unrelated keys
  // stay.
  EXPECT_EQ(patched["signRenderDist"], 36);
  for (const auto& [key, value] : advice["zarnoCoreTweaks"].items()) EXPECT_EQ(patched[key], value) << key;
  EXPECT_EQ(written, patched.dump(2));  // pretty, no final line feed
  // An empty object receives exactly the tweak keys.
  EXPECT_EQ(Json::parse(testkit::read_file(root / "instances" / "pvp" / "config" / "zarno-core.json")),
            advice["zarnoCoreTweaks"]);
  EXPECT_EQ(testkit::read_file(root / "instances" / "list" / "config" / "zarno-core.json"), array);
  // Files that were skipped stay byte for byte as they were written.
  EXPECT_EQ(testkit::read_file(root / "instances" / "broken" / "config" / "zarno-core.json"), broken);
}

}  // namespace
