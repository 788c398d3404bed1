/*
 * Runs one game launch on a detached thread, from the page's request until the game exits.
 * spawn_launch_game claims the process-wide g_launch_active flag. The thread's run_pipeline then
 * builds a LaunchPlan, starts the account side threads and prepares the branch's version profile,
 * the pack files, the options, the jar repair, Java and the downloads. Only after that does it
 * join the pack-active thread and take the ticket future, so both can run alongside the downloads.
 * The game handle goes into the shared RunningGameSlot, and relay_game forwards output until the
 * exit event. Every error or exception ends in reporter.failed, and the flag is released through
 * ActiveLaunch.
 */
#include "launch/launch_pipeline.h"

#include <atomic>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include "common/failure_text.h"
#include "common/text.h"
#include "core/config.h"
#include "core/config_accounts.h"
#include "core/config_play_stats.h"
#include "core/debug_log.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "game/download.h"
#include "game/java.h"
#include "game/mojang.h"
#include "game/version.h"
#include "launch/game_process.h"
#include "launch/pack_client.h"
#include "launch/pack_guard.h"
#include "launch/pack_options.h"
#include "launch/pack_profiles.h"
#include "launch/pack_resource_cache.h"
#include "launch/launch_accounts.h"
#include "launch/launch_report.h"
#include "launch/launch_request.h"
#include "platform/system_info.h"
#include "services/discord_rpc.h"

namespace launch_pipeline {

namespace {

// The text sent to the page, through LaunchReporter::refused, when a second request arrives while
// g_launch_active is still set.
constexpr std::string_view kAlreadyRunning =
    "Oyun zaten başlatılıyor veya çalışıyor. Yeni bir başlatma için önce oyunun kapanmasını bekleyin.";

// Set from the moment a launch is accepted until it has reported "launch-closed".
std::atomic<bool> g_launch_active{false};

// A side thread that the launch joins before the game starts; after a failure it finishes on its own.
struct SideThread {
  std::thread thread;
  SideThread() = default;
  SideThread(SideThread&&) = default;
  // A std::thread destroyed while joinable calls std::terminate, so an early return from
  // run_pipeline would abort the process without this detach.
  ~SideThread() {
    if (thread.joinable()) thread.detach();
  }
};

// Everything one launch decides before the game starts.
struct LaunchPlan {
  LaunchParams params;
  fs::path data_root;
  fs::path instance_dir;
  // Decides the pack-active thread, the edition pack steps, the performance defaults and the
  // cleanup of the active pack copies after the game.
  bool edition = false;
  std::string game_version;
  Branch branch = Branch::plain;
  // Set by prepare_branch. It equals game_version on the plain branch and on OptiFine when no
  // profile is found. Otherwise it is the profile id that Java resolution and the downloads use.
  std::string launch_version_id;
  // Set only on the edition-profile branch; elsewhere it stays empty when passed to
  // compose_jvm_text.
  fs::path core_dir;
  // Stays nullopt when sync_zarno_pack_cache fails; that failure does not stop the launch.
  std::optional<fs::path> internal_pack_path;
  SideThread pack_active;
  // Filled only on the edition-profile branch, when auto_login is set and the token is not an
  // offline session.
  std::optional<std::future<std::optional<std::string>>> ticket;
  bool core_folder_mode() const { return branch == Branch::edition_profile; }
};

// An existing folder is not an error, because create_directories then reports no error code. A
// real failure becomes a Status whose text is the prefix followed by the system message.
Status create_folder(const fs::path& folder, const std::string& error_prefix) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(error_prefix + failure_text::system_text(ec));
  return ok_status();
}

Result<LaunchPlan> plan_launch(LaunchParams params) {
  LaunchPlan plan;
  plan.data_root = config::game_root_dir();
  plan.instance_dir = config::instance_dir(params.version);
  // Both folders are created before the version is checked, so even a request refused for its
  // version leaves them behind.
  if (Status made = create_folder(plan.data_root, "Oyun kök klasörü hatası: "); !made) return made.take_error();
  if (Status made = create_folder(plan.instance_dir, "Instance klasörü hatası: "); !made) return made.take_error();
  plan.edition = is_edition_launch(params.version);
  plan.game_version = game_version_of(params.version);
  if (!is_usable_game_version(plan.game_version)) return fail("Geçersiz Minecraft sürümü: " + plan.game_version);
  plan.branch = choose_branch(plan.edition, plan.game_version, flavour_of(params.version));
  // The params are moved only here, after every read of params.version above; reading them after
  // the move would see a moved-from string.
  plan.params = std::move(params);
  return plan;
}

// The account is saved before any profile or download work. The pack-active thread is kept in the
// plan so run_pipeline can join it before launching. The skin thread is detached because nothing
// waits for its result.
void start_account_services(LaunchPlan& plan) {
  const LaunchParams& params = plan.params;
  config::upsert_saved_account(params.username, params.token, is_offline_session(params.token), true);
  if (plan.edition) plan.pack_active.thread = start_pack_active_thread(params.username);
  if (!params.skin.empty() || !params.custom_skin.empty()) {
    start_skin_thread(params.username, params.skin, params.custom_skin).detach();
  }
}

// A Fabric loader already present under the data root is preferred. Otherwise the loader is
// resolved for the game version, and the profile it yields becomes the launch id.
Status prepare_fabric_profile(LaunchPlan& plan, const LaunchReporter& reporter) {
  reporter.status("Fabric profili hazırlanıyor...");
  std::optional<std::string> loader = pack::find_local_fabric_loader(plan.data_root, plan.game_version);
  if (!loader) loader = pack::resolve_fabric_loader_for_mc(plan.game_version);
  Result<std::string> id = pack::ensure_fabric_profile(plan.data_root, plan.game_version, *loader);
  if (!id) return id.take_error();
  plan.launch_version_id = *id;
  return ok_status();
}

// Called only after the edition profile id is set, because that id is what the ticket thread
// receives as the edition. An offline or guest token gets no ticket, so compose_jvm_text sees
// nullopt.
void start_ticket_request(LaunchPlan& plan) {
  const LaunchParams& params = plan.params;
  if (!params.auto_login) return;
  if (is_offline_session(params.token)) {
    debug_log::info("[ZarnoAuth] Offline/guest session detected; in-game password prompt will apply.");
    return;
  }
  plan.ticket = start_ticket_thread(params.ostrel_url, params.username, params.token, plan.launch_version_id);
}

// The Java that will run the game is chosen only later; that choice aims at the game version's requirement,
// unless the user named a runtime, whose own major then decides the flags it can start with.
std::uint32_t expected_java_major(const LaunchPlan& plan) {
  if (!text::is_blank(plan.params.java_path)) {
    // A named runtime whose probe reports no major falls through to the game version's
    // requirement.
    if (auto named = java::probe_java(text::trim(plan.params.java_path)).major) return *named;
  }
  Result<version::ResolvedVersion> base = version::resolve_version(plan.data_root, plan.game_version);
  // When the base version cannot be resolved, the requirement is derived from the game version
  // alone.
  return java::required_java_major(plan.game_version, base ? base->java_major : std::nullopt);
}

// Uses the default edition loader when a valid edition profile already exists, and otherwise
// resolves a Fabric loader. The profile is built around core_dir and the Java major the game is
// expected to run on.
Status prepare_edition_profile(LaunchPlan& plan, const LaunchReporter& reporter) {
  reporter.status("Zarno Edition özel sürüm profili hazırlanıyor...");
  const std::string loader = pack::has_valid_zarno_profile(plan.data_root, plan.game_version)
                                 ? std::string(pack::kDefaultEditionLoader)
                                 : pack::resolve_fabric_loader_for_mc(plan.game_version);
  plan.core_dir = pack::zarno_core_dir(plan.data_root, plan.game_version);
  Result<std::string> id = pack::ensure_zarno_version_profile(plan.data_root, plan.game_version, loader, plan.core_dir,
                                                              expected_java_major(plan));
  if (!id) return id.take_error();
  plan.launch_version_id = *id;
  start_ticket_request(plan);
  return ok_status();
}

Status prepare_branch(LaunchPlan& plan, const LaunchReporter& reporter) {
  switch (plan.branch) {
    case Branch::fabric:
      return prepare_fabric_profile(plan, reporter);
    case Branch::edition_profile:
      return prepare_edition_profile(plan, reporter);
    case Branch::optifine:
      // Without an installed OptiFine profile the launch quietly falls back to the game version
      // itself.
      plan.launch_version_id = find_optifine_version_id(plan.data_root, plan.game_version).value_or(plan.game_version);
      return ok_status();
    case Branch::plain:
      break;
  }
  // Only the plain branch reaches this line, because every other case returns inside the switch.
  plan.launch_version_id = plan.game_version;
  return ok_status();
}

// Runs for launches that are not edition launches. The client and the resource pack are disabled
// in both the instance folder and the data root, so files left by an edition launch are turned
// off.
void run_plain_pack_steps(const LaunchPlan& plan) {
  pack::disable_zarno_client(plan.instance_dir);
  pack::disable_resource_pack(plan.instance_dir);
  pack::disable_resource_pack(plan.data_root);
}

// Used only for the log line. For example {"a", "b"} gives "a, b", and an empty list gives "".
std::string joined(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text += (text.empty() ? "" : ", ") + entry;
  return text;
}

// Foreign mods are checked first, so a blocked launch installs and changes nothing. A failed pack
// cache is tolerated, but a failed client install ends the launch. Resource packs are enforced off
// in both folders only after the install.
Status run_edition_pack_steps(LaunchPlan& plan, const LaunchReporter& reporter) {
  reporter.status("Zarno Edition çekirdeği ve koruma modülleri doğrulanıyor...");
  const std::vector<std::string> foreign =
      pack::find_foreign_zarno_mods(plan.data_root, plan.instance_dir, plan.game_version, plan.core_folder_mode());
  if (!foreign.empty()) {
    debug_log::info("[ZarnoGuard] Blocked launch due to unauthorized mods: " + joined(foreign));
    return fail(pack::foreign_mods_error_text(foreign));
  }
  pack::disable_resource_pack(plan.instance_dir);
  pack::disable_resource_pack(plan.data_root);
  const pack::StatusReporter status = reporter.status_callback();
  if (auto cached = pack::sync_zarno_pack_cache(plan.data_root, status); cached.ok()) plan.internal_pack_path = *cached;
  if (Status installed = pack::install_zarno_client(plan.data_root, plan.instance_dir, plan.game_version, status);
      !installed) {
    return installed;
  }
  pack::enforce_no_resource_packs(plan.instance_dir);
  pack::enforce_no_resource_packs(plan.data_root);
  return ok_status();
}

void write_game_options(const LaunchPlan& plan) {
  std::optional<pack::WindowSize> size;
  // A window size is written only when the request carries a resolution; otherwise only the
  // fullscreen flag is updated.
  if (plan.params.resolution) size = pack::WindowSize{plan.params.resolution->first, plan.params.resolution->second};
  pack::update_game_window_options(plan.instance_dir, plan.params.fullscreen, size);
  pack::update_game_window_options(plan.data_root, plan.params.fullscreen, size);
  if (plan.edition) pack::ensure_zarno_perf_defaults(plan.instance_dir);
}

void repair_client_jars(const LaunchPlan& plan) {
  // A verified stamp for the launch id skips the check. Otherwise the base jar is checked, and the
  // profile's jar too when it differs. A deleted jar is fetched again later by
  // ensure_version_files.
  if (download::has_verified_version_stamp(plan.data_root, plan.launch_version_id)) return;
  validate_and_fix_jar(plan.data_root, plan.game_version);
  if (plan.launch_version_id != plan.game_version) validate_and_fix_jar(plan.data_root, plan.launch_version_id);
}

std::uint64_t physical_memory_mb() {
  auto info = platform::open_system_info();
  // Gives 0 when system information cannot be opened; for example, 17179869184 total bytes gives
  // 16384 MB.
  return info ? info->refresh_memory().total_bytes / (1024 * 1024) : 0;
}

game_process::LaunchOptions launch_options(const LaunchPlan& plan, const fs::path& java, std::string jvm_text) {
  const LaunchParams& params = plan.params;
  game_process::LaunchOptions options;
  options.game_root = plan.data_root;
  options.game_dir = plan.instance_dir;
  options.java_path = java;
  options.username = params.username;
  options.access_token = params.token;
  options.extra_jvm_args = std::move(jvm_text);
  options.quick_play_server = params.quick_play_server;
  options.resolution = params.resolution;
  // The requested memory is clamped against the machine's physical memory, which may be 0 when
  // unknown.
  options.memory_mb = clamp_memory_mb(params.memory_mb, physical_memory_mb());
  options.fullscreen = params.fullscreen;
  return options;
}

void remove_active_pack_copies(const LaunchPlan& plan) {
  std::error_code ignored;
  // Errors are ignored, so a copy that is already missing is not a problem.
  fs::remove(plan.data_root / "resourcepacks" / pack::kActivePackName, ignored);
  fs::remove(plan.instance_dir / "resourcepacks" / pack::kActivePackName, ignored);
}

// The game has ended (or was killed): the slot, statistics, window and presence go back to the menu.
void finish_game(const LaunchPlan& plan, const game_process::GameHandle& handle, std::optional<std::int32_t> exit_code,
                 const DiscordRpcHandle& rpc, const LaunchReporter& reporter, const RunningGameSlot& slot) {
  {
    // kill_running_game takes the game out of the slot under this same mutex, so the comparison
    // below never races with it.
    std::lock_guard lock(slot->mutex);
    // A later launch may already have put its own game here.
    if (slot->game == handle) slot->game.reset();
  }
  telemetry::clear_in_game_telemetry();
  config::record_game_stop();
  if (plan.edition) remove_active_pack_copies(plan);
  // The window is shown again only if the launch hid it.
  if (plan.params.close_on_launch) reporter.show_window(true);
  if (plan.params.discord_rpc) rpc.set_activity(plan.params.username, "Menüye Döndü");
  // This comes last because closed runs the before_closed hook, which clears g_launch_active. Any
  // earlier and a new launch could start while this one is still resetting state.
  reporter.closed(exit_code);
}

void relay_game(game_process::GameEventReceiver& events, const LaunchPlan& plan, const game_process::GameHandle& handle,
                const DiscordRpcHandle& rpc, const LaunchReporter& reporter, const RunningGameSlot& slot) {
  // If the channel ends without an exit event, the loop stops without finish_game. The flag is
  // then released by ActiveLaunch when the thread ends, and no launch-closed event is sent.
  while (std::optional<game_process::GameEvent> event = events.receive()) {
    if (event->kind == game_process::GameEvent::Kind::Line) {
      reporter.game_line(event->line);
      continue;
    }
    finish_game(plan, handle, event->exit_code, rpc, reporter, slot);
    return;
  }
}

void announce_game(const LaunchPlan& plan, const DiscordRpcHandle& rpc, const LaunchReporter& reporter) {
  const LaunchParams& params = plan.params;
  // The display name is the request's version_name, else "Zarno Pack" for an edition launch, else
  // the raw version id.
  const std::string display_name = params.version_name ? *params.version_name
                                   : plan.edition      ? std::string("Zarno Pack")
                                                       : params.version;
  config::record_game_start_for(params.version, display_name);
  if (params.discord_rpc) rpc.set_activity(params.username, presence_activity(params.quick_play_server, plan.game_version));
  reporter.status("OYUN BAŞLATILDI");
  if (params.close_on_launch) reporter.show_window(false);
}

Status run_pipeline(LaunchParams params, const DiscordRpcHandle& rpc, const LaunchReporter& reporter,
                    const RunningGameSlot& slot) {
  // From here on, each failing step returns its error. The thread body turns that error into
  // reporter.failed.
  Result<LaunchPlan> planned = plan_launch(std::move(params));
  if (!planned) return planned.take_error();
  LaunchPlan& plan = *planned;
  start_account_services(plan);

  reporter.status("Sürüm dosyaları hazırlanıyor...");
  // One client is built and reused for the version JSON and for the file downloads.
  Result<http::Client> client = mojang::build_http_client();
  if (!client) return client.take_error();
  if (Status fetched = mojang::ensure_version_json(*client, plan.data_root, plan.game_version); !fetched) return fetched;
  // The branch must be prepared before the pack steps, because the ticket request and core_dir are
  // set inside prepare_edition_profile.
  if (Status branch = prepare_branch(plan, reporter); !branch) return branch;
  if (plan.edition) {
    if (Status packed = run_edition_pack_steps(plan, reporter); !packed) return packed;
  } else {
    run_plain_pack_steps(plan);
  }
  write_game_options(plan);
  repair_client_jars(plan);

  reporter.status("Java kontrol ediliyor...");
  // The launch id is resolved rather than the game version, so the profile's own Java major and
  // libraries drive the rest.
  Result<version::ResolvedVersion> resolved = version::resolve_version(plan.data_root, plan.launch_version_id);
  if (!resolved) return resolved.take_error();
  Result<fs::path> java =
      resolve_launch_java(plan.data_root, plan.game_version, plan.params.java_path, resolved->java_major);
  if (!java) return java.take_error();

  reporter.status("Dosyalar doğrulanıyor ve indiriliyor...");
  auto files = download::ensure_version_files(*client, plan.data_root, *resolved, true, reporter.progress_callback());
  if (!files) return files.take_error();

  // Both waits happen only after the downloads, so the registration and the ticket run alongside
  // the slow steps. get() blocks until the ticket thread has finished.
  if (plan.pack_active.thread.joinable()) plan.pack_active.thread.join();
  std::optional<std::string> ticket = plan.ticket ? plan.ticket->get() : std::nullopt;

  reporter.status("Zarno Edition başlatılıyor...");
  const std::string jvm_text = compose_jvm_text({.edition = plan.edition,
                                                 .core_folder_mode = plan.core_folder_mode(),
                                                 .java_major = resolved->java_major,
                                                 .core_dir = plan.core_dir,
                                                 .launch_version_id = plan.launch_version_id,
                                                 .ostrel_url = plan.params.ostrel_url,
                                                 .ticket = ticket,
                                                 .internal_pack_path = plan.internal_pack_path});
  // The channel exists before the process starts, because the sender is handed to launch_minecraft
  // and the receiver stays here for relay_game.
  auto [sender, events] = game_process::make_game_channel();
  Result<game_process::GameHandle> handle =
      game_process::launch_minecraft(*resolved, launch_options(plan, *java, jvm_text), std::move(sender));
  if (!handle) return handle.take_error();
  {
    std::lock_guard lock(slot->mutex);
    // The handle is stored before announcing and relaying, so kill_running_game can reach the game
    // for as long as it runs.
    slot->game = *handle;
  }
  announce_game(plan, rpc, reporter);
  relay_game(events, plan, *handle, rpc, reporter, slot);
  return ok_status();
}

// Marks the launch finished when its end has been reported, or at the latest when its thread ends.
class ActiveLaunch {
 public:
  ~ActiveLaunch() { release(); }
  void release() {
    if (!released_.exchange(true)) g_launch_active.store(false);
  }

 private:
  std::atomic<bool> released_{false};
};

}  // namespace

void spawn_launch_game(Json request, DiscordRpcHandle rpc, EventEmitter emit, WindowVisibilityCallback visibility,
                       RunningGameSlot game) {
  // The exchange both checks and claims the flag in one step, so a concurrent second call sees
  // true. A refused request reports only error lines, never launch-closed.
  if (g_launch_active.exchange(true)) {
    LaunchReporter(std::move(emit), std::move(visibility)).refused(kAlreadyRunning);
    return;
  }
  threads::start_detached("launch", [request = std::move(request), rpc = std::move(rpc), emit = std::move(emit),
                                     visibility = std::move(visibility), game = std::move(game)] {
    ActiveLaunch active;
    // The hook captures active by reference. That is valid because the reporter and active both
    // live only inside this lambda.
    const LaunchReporter reporter(emit, visibility, [&active] { active.release(); });
    std::string error;
    try {
      Status launched = run_pipeline(read_launch_request(request), rpc, reporter, game);
      // On success, launch-closed has already been reported by finish_game, unless the channel
      // ended early. The destructor of active then releases the flag if the hook did not.
      if (launched) return;
      error = launched.error();
    } catch (const std::exception& e) {
      error = std::string("Beklenmeyen hata: ") + e.what();
    } catch (...) {
      error = "Beklenmeyen hata";
    }
    // failed shows the window and reports launch-closed with no exit code. Its closed call runs
    // the hook and so releases the launch flag.
    reporter.failed(error);
  });
}

}  // namespace launch_pipeline
