/*
 * Builds the JSON activity for one presence command. The status line is rewritten from the
 * caller's state. The player line joins the trimmed user name with a role label and badge, found
 * by searching a fixed table for substrings. Fixed images and two buttons point at the configured
 * web origin. The caller's role lookup runs only when a player is shown, so a missing or
 * placeholder name never starts a lookup.
 */
#include "services/discord_presence.h"

#include <array>

#include "common/network_config.h"
#include "common/text.h"

namespace discord_presence {

namespace {

// The player line when no player is shown; shown_player also treats a user name equal to this text
// as no player.
constexpr std::string_view kStarting = "Başlatılıyor...";
constexpr std::string_view kLauncherStarting = "Launcher Başlatılıyor... 🚀";
constexpr std::string_view kGamePrefix = "Zarno Network - ";

// Rows use up to three needles; unused slots stay empty, and role_badge skips empty needles so
// they never match.
struct BadgeRow {
  std::array<std::string_view, 3> needles;
  std::string_view label;  // empty: the role text as received
  std::string_view badge;
};

// Order matters: the first row with a matching needle wins, so a role containing both "mega" and
// "vip" gets the mega badge. Needles are lower case because they are matched against the
// lower-cased role.
constexpr std::array<BadgeRow, 6> kBadgeRows = {{
    {{"kurucu"}, "Kurucu", "🛠️"},
    {{"yönetici", "yonetici", "admin"}, "Yönetici", "👑"},
    {{"ultra"}, "", "🔥"},
    {{"mega"}, "", "⚡"},
    {{"vip"}, "", "💎"},
    {{"mod"}, "", "🛡️"},
}};

std::string web_host() {
  std::string_view origin = network_config::web_origin();
  if (auto scheme = origin.find("://"); scheme != std::string_view::npos) origin.remove_prefix(scheme + 3);
  return std::string(origin.substr(0, origin.find('/')));
}

}  // namespace

// Matches by substring of the lower-cased role, so "Super Admin" hits the "admin" needle and gets
// the fixed label. A row with an empty label keeps the role as received, not lower-cased. A role
// matching no row, including an empty one, gets the default label and badge.
RoleBadge role_badge(std::string_view role) {
  const std::string lower = text::to_lower_unicode(role);
  for (const BadgeRow& row : kBadgeRows) {
    for (std::string_view needle : row.needles) {
      if (needle.empty() || lower.find(needle) == std::string::npos) continue;
      return RoleBadge{row.label.empty() ? std::string(role) : std::string(row.label), row.badge};
    }
  }
  return RoleBadge{"Oyuncu", "🎮"};
}

// Checks run in order: the menu states, the game prefix, the launcher names, then any text
// containing the starting word. Anything else passes through unchanged. For example, the prefix
// followed by "Survival" becomes the adventure line ending in "(Survival)".
std::string status_line(const std::optional<std::string>& state) {
  const std::string s = state.value_or("Menüde Bekliyor");
  if (s == "Menüde Bekliyor" || s == "Menüye Döndü") return "Ana Menüde Geziniyor 🌐";
  if (s.starts_with(kGamePrefix)) return "Macera Başladı! ⚔️ (" + s.substr(kGamePrefix.size()) + ")";
  if (s == "Zarno Launcher" || s == "Zarno Network Launcher") return std::string(kLauncherStarting);
  if (s.find("Başlatılıyor") != std::string::npos) return std::string(kLauncherStarting);
  return s;
}

// A name that is blank after trimming, or equal to the starting placeholder, counts as no player.
std::optional<std::string> shown_player(const std::optional<std::string>& username) {
  if (!username) return std::nullopt;
  std::string name(text::trim(*username));
  if (name.empty() || name == kStarting) return std::nullopt;
  return name;
}

Json build_activity(const std::optional<std::string>& username, const std::optional<std::string>& state,
                    std::int64_t start_time, const RoleLookup& role_of) {
  std::string player_line(kStarting);
  if (auto player = shown_player(username)) {
    RoleBadge badge = role_badge(role_of(*player));
    player_line = *player + " [" + badge.label + "] " + std::string(badge.badge);
  }
  // The buttons use the full origin, while the large image's text uses only the host from
  // web_host.
  const std::string site(network_config::web_origin());
  return Json{
      {"details", status_line(state)},
      {"state", player_line},
      {"timestamps", {{"start", start_time}}},
      {"assets",
       {{"large_image", "logo"},
        {"large_text", "Zarno Network | " + web_host()},
        {"small_image", "online"},
        {"small_text", "Zarno Launcher v" + std::string(network_config::launcher_version())}}},
      {"buttons",
       Json::array({{{"label", "🚀 Launcher İndir & Oyna"}, {"url", site + "/launcher/download/ZarnoSetup.exe"}},
                    {{"label", "🌐 Web Sitesi & Mağaza"}, {"url", site}}})},
  };
}

}  // namespace discord_presence
