/*
 * Turns the page's JSON launch request into LaunchParams and derives the values the pipeline needs
 * from it. Each missing, mistyped or blank value falls back to its default. The other functions
 * split the version text into game version and flavour, choose the branch, clamp memory, compose
 * the JVM argument text, build the presence text and type game-log lines. The anonymous helpers
 * each read one key, and read_unsigned and json_unsigned underlie both the memory and the
 * resolution parsing.
 */
#include "launch/launch_request.h"

#include <algorithm>
#include <limits>

#include "common/network_config.h"
#include "common/text.h"
#include "core/config_instances.h"

namespace launch_pipeline {

namespace {

// The launcher's JVM flags (32 MB regions with SurvivorRatio=32) make Java refuse much smaller heaps.
constexpr std::uint32_t kMinMemoryMb = 1024;

// Both branches of compose_jvm_text start from this text and append each further flag with a
// leading blank, so it must not end in a blank.
constexpr std::string_view kBaseJvmFlags =
    "-XX:+UnlockExperimentalVMOptions -XX:+UseG1GC -XX:G1NewSizePercent=25 -XX:G1MaxNewSizePercent=40 "
    "-XX:G1ReservePercent=20 -XX:MaxGCPauseMillis=30 -XX:G1HeapRegionSize=32M "
    "-XX:InitiatingHeapOccupancyPercent=15 -XX:G1MixedGCLiveThresholdPercent=90 -XX:SurvivorRatio=32";
// compose_jvm_text adds -XX:+UseCompactObjectHeaders only from this Java major up; an unknown
// major (nullopt) never gets it.
constexpr std::uint32_t kCompactHeadersJavaMajor = 25;

// Points into request at the key's string, or is nullptr when the key is absent or not a string,
// so the pointer is only usable while request lives.
const std::string* text_of(const Json& request, const char* key) {
  auto found = request.find(key);
  return found != request.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

// A non-boolean value, such as the string "true" or the number 1, is treated as absent and yields
// fallback.
bool flag_of(const Json& request, const char* key, bool fallback) {
  auto found = request.find(key);
  if (found == request.end() || !found->is_boolean()) return fallback;
  return found->get<bool>();
}

// Missing, non-string and all-blank values all become nullopt; otherwise a trimmed copy is
// returned, so "  lobby " gives "lobby".
std::optional<std::string> trimmed_text(const Json& request, const char* key) {
  const std::string* value = text_of(request, key);
  if (!value) return std::nullopt;
  std::string_view trimmed = text::trim(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Unlike trimmed_text, a usable value comes back untrimmed; only a missing, non-string or blank
// value falls back.
std::string non_blank_or(const Json& request, const char* key, std::string_view fallback) {
  const std::string* value = text_of(request, key);
  return value && !text::is_blank(*value) ? *value : std::string(fallback);
}

// Decimal digits with an optional leading "+", nothing else, at most max.
std::optional<std::uint64_t> read_unsigned(std::string_view digits, std::uint64_t max) {
  // A lone "+" is empty after this and is refused; a leading "-" fails the digit test.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value*10+digit stays within max exactly when value <= (max-digit)/10 in integer division.
    // For example, with max 4294967295, value 429496729 and digit 6 give 429496728, so the number
    // is refused; with digit 5 they give 429496729, so 4294967295 is accepted.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Negative integers and every float, even 4.0, give nullopt; a non-negative signed integer is
// accepted as unsigned.
std::optional<std::uint64_t> json_unsigned(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

// The address goes into the game's JVM text between quotes: quotes, blanks and control characters would
// split it into further JVM arguments.
bool is_usable_ostrel_url(std::string_view url) {
  // Bytes from 0x80 up pass, so non-ASCII addresses are kept.
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7f || c == '"';
  });
}

// " 1920 x 1080 " splits at the 'x' and each side is trimmed, giving 1920 and 1080. A lowercase
// 'x' is searched first, and text after a second separator makes the height unreadable. Both sides
// are capped at the 32-bit maximum, so the casts below lose nothing.
std::optional<Resolution> read_resolution_text(std::string_view value) {
  std::string_view trimmed = text::trim(value);
  if (text::iequals_ascii(trimmed, "auto")) return std::nullopt;
  std::size_t split = trimmed.find('x');
  if (split == std::string_view::npos) split = trimmed.find('X');
  if (split == std::string_view::npos) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  auto width = read_unsigned(text::trim(trimmed.substr(0, split)), kMax);
  auto height = read_unsigned(text::trim(trimmed.substr(split + 1)), kMax);
  if (!width || !height) return std::nullopt;
  return Resolution{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height)};
}

// Yields a blank followed by the flag and value inside one pair of double quotes; the value is
// inserted as is.
std::string enclosed(std::string_view flag, std::string_view value) {
  return " \"" + std::string(flag) + std::string(value) + "\"";
}

}  // namespace

std::optional<std::uint32_t> read_memory_mb(const Json& ram) {
  std::optional<std::uint64_t> number =
      ram.is_string() ? read_unsigned(ram.get_ref<const std::string&>(), std::numeric_limits<std::uint64_t>::max())
                      : json_unsigned(ram);
  if (!number) return std::nullopt;
  const auto n = static_cast<std::uint32_t>(*number);  // its low 32 bits
  // Values from 512 up are megabytes; smaller ones are gigabytes, with 0 raised to 1. So "8" gives
  // 8192, "0" gives 1024 and "2048" stays 2048.
  if (n >= 512) return n;
  return std::max<std::uint32_t>(n, 1) * 1024;
}

std::optional<Resolution> read_resolution(const Json& value) {
  if (value.is_string()) return read_resolution_text(value.get_ref<const std::string&>());
  if (!value.is_object()) return std::nullopt;
  // The object form needs both keys as non-negative integers; any other keys are ignored.
  auto width = value.contains("width") ? json_unsigned(value["width"]) : std::nullopt;
  auto height = value.contains("height") ? json_unsigned(value["height"]) : std::nullopt;
  if (!width || !height) return std::nullopt;
  return Resolution{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height)};
}

// The default auth URL is set before the object check, so even a non-object request yields
// complete params. Each key is read on its own, so one bad value never disturbs another.
LaunchParams read_launch_request(const Json& request) {
  LaunchParams params;
  params.ostrel_url = network_config::auth_default_url();
  if (!request.is_object()) return params;
  params.version = non_blank_or(request, "version", kDefaultVersion);
  params.username = non_blank_or(request, "username", kDefaultUsername);
  if (const std::string* token = text_of(request, "token")) params.token = *token;
  // A present but unreadable "ram" falls back to kDefaultMemoryMb, the same value an absent key
  // keeps.
  if (request.contains("ram")) params.memory_mb = read_memory_mb(request["ram"]).value_or(kDefaultMemoryMb);
  params.fullscreen = flag_of(request, "fullscreen", false);
  params.close_on_launch = flag_of(request, "closeOnLaunch", false);
  params.discord_rpc = flag_of(request, "discordRpc", true);
  if (const std::string* java_path = text_of(request, "javaPath")) params.java_path = *java_path;
  // A present resolution that is "auto" or unreadable leaves no resolution.
  if (request.contains("resolution")) params.resolution = read_resolution(request["resolution"]);
  params.version_name = trimmed_text(request, "versionName");
  params.quick_play_server = trimmed_text(request, "quickPlayServer");
  // The skin is trimmed, while customSkin below is kept exactly as sent.
  if (const std::string* skin = text_of(request, "skin")) params.skin = std::string(text::trim(*skin));
  if (const std::string* custom_skin = text_of(request, "customSkin")) params.custom_skin = *custom_skin;
  params.auto_login = flag_of(request, "autoLogin", true);
  std::optional<std::string> ostrel = trimmed_text(request, "ostrelUrl");
  // A page URL containing blanks, quotes or control characters is dropped without notice, and the
  // default set at the start stays.
  if (ostrel && is_usable_ostrel_url(*ostrel)) params.ostrel_url = *ostrel;
  return params;
}

std::string game_version_of(std::string_view version_text) {
  // With no '-', find returns npos and substr keeps the whole text, so "1.20" gives "1.20".
  return std::string(text::trim(version_text.substr(0, version_text.find('-'))));
}

// Returns the second '-' field, trimmed. "1.21.4-" gives an empty flavour, not "Vanilla".
std::string flavour_of(std::string_view version_text) {
  std::size_t first = version_text.find('-');
  if (first == std::string_view::npos) return "Vanilla";
  std::string_view rest = version_text.substr(first + 1);
  return std::string(text::trim(rest.substr(0, rest.find('-'))));
}

bool is_edition_launch(std::string_view version_text) { return config::is_protected_zarno_instance(version_text); }

bool is_offline_session(std::string_view token) {
  // Blank tokens and the offline token, even with surrounding blanks, both count as offline.
  std::string_view trimmed = text::trim(token);
  return trimmed.empty() || trimmed == kOfflineToken;
}

bool is_usable_game_version(std::string_view game_version) {
  // "." and ".." would name the same or the parent folder. Slash, backslash and ':' would add path
  // segments or a drive.
  if (game_version.empty() || game_version == "." || game_version == "..") return false;
  return std::none_of(game_version.begin(), game_version.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7f || c == '"' || c == '/' || c == '\\' || c == ':';
  });
}

Branch choose_branch(bool edition, std::string_view game_version, std::string_view flavour) {
  // Edition versions starting with "1." go through fabric; other edition versions use the edition
  // profile.
  if (edition) return game_version.starts_with("1.") ? Branch::fabric : Branch::edition_profile;
  // The flavour is compared in lower case, so "SODIUM" gives fabric and any unknown flavour such
  // as "Vanilla" gives plain.
  const std::string lower = text::to_lower_ascii(flavour);
  if (lower == "sodium") return Branch::fabric;
  if (lower == "optifine") return Branch::optifine;
  return Branch::plain;
}

// 16384 requested on an 8192 MB machine gives 8192. The 1024 floor is applied last, so 512
// requested gives 1024 whatever physical_mb is.
std::uint32_t clamp_memory_mb(std::uint32_t requested_mb, std::uint64_t physical_mb) {
  std::uint64_t memory = requested_mb;
  if (physical_mb > 0) memory = std::min(memory, physical_mb);
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(memory, kMinMemoryMb));
}

// Non-core mode adds performance flags and the brand, plus the locked-pack property for editions.
// Core folder mode always marks the pack locked and adds the mods folder, edition id, auth URL,
// and the optional ticket and internal pack path, with each path converted to valid UTF-8.
std::string compose_jvm_text(const JvmTextInputs& inputs) {
  std::string jvm(kBaseJvmFlags);
  if (!inputs.core_folder_mode) {
    jvm += " -XX:+UseStringDeduplication -XX:+PerfDisableSharedMem -Djava.net.preferIPv4Stack=true";
    if (inputs.java_major && *inputs.java_major >= kCompactHeadersJavaMajor) jvm += " -XX:+UseCompactObjectHeaders";
    jvm += " -Dminecraft.launcher.brand=zarno-launcher";
    if (inputs.edition) jvm += " -Dzarno.pack.locked=true";
    return jvm;
  }
  jvm += " -XX:+PerfDisableSharedMem -Dminecraft.launcher.brand=zarno-launcher -Dzarno.pack.locked=true";
  jvm += enclosed("-Dfabric.modsFolder=", text::to_valid_utf8(inputs.core_dir.string()));
  // launch_version_id is the one value here appended without quotes.
  jvm += " -Dzarno.auth.edition=" + inputs.launch_version_id;
  jvm += enclosed("-Dzarno.ostrel.url=", inputs.ostrel_url);
  if (inputs.ticket) jvm += enclosed("-Dzarno.auth.ticket=", *inputs.ticket);
  if (inputs.internal_pack_path) {
    jvm += enclosed("-Dzarno.internalPackPath=", text::to_valid_utf8(inputs.internal_pack_path->string()));
  }
  return jvm;
}

std::string presence_activity(const std::optional<std::string>& quick_play_server, std::string_view game_version) {
  // No server and "1.21.4" give "Zarno Network - v1.21.4".
  return (quick_play_server ? *quick_play_server : std::string("Zarno Network")) + " - v" + std::string(game_version);
}

std::string_view classify_game_line(std::string_view line) {
  // The tests are case-sensitive: "[ERR]" at the start, "/ERROR]" anywhere or "Exception" anywhere
  // marks an error, while "exception" in lower case stays data.
  const bool error = (line.size() >= 5 && line.starts_with("[ERR]")) || line.find("/ERROR]") != std::string_view::npos ||
                     line.find("Exception") != std::string_view::npos;
  return error ? "error" : "data";
}

}  // namespace launch_pipeline
