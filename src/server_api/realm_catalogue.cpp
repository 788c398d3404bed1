/*
 * Holds a fixed catalogue of five realms, builds realm entries from one shared zeroed template,
 * and maps free-form server identifiers to realm keys. normalize_server_key trims and lowercases
 * its input and tests known patterns in a fixed order, so the first match decides. Anything
 * unmatched goes through sanitized_key, so the result is always a non-empty string of ASCII
 * letters, digits, '-' and '_'. default_realm_entry copies the template and overwrites its text
 * fields, so every entry has the same statistic members.
 */
#include "server_api/realm_catalogue.h"

#include <array>

#include "common/network_config.h"
#include "common/text.h"

namespace server_api {

namespace {

// Each row lists, in order, key, name, short_name, tagline, secondary_label and level_label. The
// row order is the order realm_catalogue returns.
constexpr std::array<CatalogueRealm, 5> kCatalogue = {{
    {"survival", "Survival 26.2", "Survival", "Özel Yetenekler, Loncalar, Arazi & Ekonomi", "Kristal",
     "Maceracı Seviyesi"},
    {"skyblock", "Zarno Skyblock", "Skyblock", "Ada Seviyesi, Minyonlar, Spawner & Ada Ekonomisi", "Ada Coin",
     "Ada Seviyesi"},
    {"duels", "Düello & PvP", "Düello", "1v1 Sezonluk ELO, Sıralı Lig & PvP Arena", "Aktif Ödül", "Sezon ELO"},
    {"boxpvp", "Zarno BoxPvP", "BoxPvP", "Hızlı PvP, Maden Yükseltmeleri & Öldürme Serisi", "Altın", "Box Seviyesi"},
    {"towny", "Zarno Towny", "Towny", "Kasaba & Ulus Yönetimi, Arsa & Diplomasi", "Kasaba Bankası", "Kasaba Seviyesi"},
}};

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool is_key_character(char c) {
  // Compares raw ASCII ranges only, with no locale, so accented letters always fall outside.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Realms outside the catalogue: ASCII letters, digits, '-' and '_' stay; any other character (a multi-byte
// one counts once) becomes '-', and the dashes at both ends go.
std::string sanitized_key(std::string_view s) {
  std::string out;
  // Steps by UTF-8 character rather than by byte, so "ü" (two bytes) yields a single '-'. Inner
  // runs are kept: "a  b" becomes "a--b".
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = text::utf8_char_length(s, i);
    out += length == 1 && is_key_character(s[i]) ? s[i] : '-';
    i += length;
  }
  const auto first = out.find_first_not_of('-');
  // An empty input, or one made only of replaced characters such as "ü", ends here as "other".
  if (first == std::string::npos) return "other";
  // first was found, so find_last_not_of also finds a position at or after it and the length is at
  // least 1. Example: "my realm!" becomes "my-realm-" and then "my-realm".
  return out.substr(first, out.find_last_not_of('-') - first + 1);
}

// The members every entry starts with the same: copying them is cheaper than building each entry anew.
const Json& zero_realm() {
  // Built once on first call. Every entry copies it, so all entries start with identical members
  // and values.
  static const Json zero = {{"synced", false},
                            {"online", false},
                            {"lastWorld", ""},
                            {"balanceMoney", 0.0},
                            {"secondaryCurrency", 0.0},
                            {"levelValue", 0.0},
                            {"kills", 0},
                            {"deaths", 0},
                            {"kd", 0.0},
                            {"playtimeMinutes", 0},
                            {"mobKills", 0},
                            {"blocksBroken", 0},
                            {"blocksPlaced", 0},
                            {"sessionCount", 0},
                            {"derivedFromSurvival", false},
                            {"updatedAt", 0},
                            {"extra", Json::object()}};
  return zero;
}

}  // namespace

// A view over the static array, so it stays valid for the whole run.
std::span<const CatalogueRealm> realm_catalogue() { return kCatalogue; }

Json default_realm_entry(std::string_view key, std::string_view name, std::string_view short_name,
                         std::string_view category, std::string_view tagline, std::string_view secondary_label,
                         std::string_view level_label, std::string_view rank_display) {
  Json entry = zero_realm();
  entry["key"] = key;
  entry["name"] = name;
  entry["shortName"] = short_name;
  entry["category"] = category;
  entry["tagline"] = tagline;
  // The game host is read on each call, so every entry shows the host current at that time.
  entry["serverAddress"] = network_config::game_host();
  entry["rankDisplay"] = rank_display;
  entry["secondaryLabel"] = secondary_label;
  entry["levelLabel"] = level_label;
  return entry;
}

// Order matters: "survival-duels" gives survival and "skyblock-arena" gives skyblock, because
// those tests come first. "sky", "sky-1" and "sky_x" give skyblock. "box" must match exactly, so
// "boxes" falls through to sanitized_key and stays "boxes".
std::string normalize_server_key(std::string_view server) {
  const std::string s = text::to_lower_ascii(text::trim(server));
  if (contains(s, "survival")) return "survival";
  if (contains(s, "skyblock") || s == "sky" || s.starts_with("sky-") || s.starts_with("sky_")) return "skyblock";
  if (contains(s, "duel") || contains(s, "arena")) return "duels";
  if (contains(s, "boxpvp") || contains(s, "box-pvp") || s == "box") return "boxpvp";
  if (contains(s, "towny")) return "towny";
  return sanitized_key(s);
}

}  // namespace server_api
