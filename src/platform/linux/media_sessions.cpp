/*
 * Finds media players on the D-Bus session bus through the MPRIS interfaces, then reads or
 * controls them. list_media_sessions asks the bus daemon for all names and keeps those with the
 * MPRIS prefix. It sorts them and builds a MediaSession for each from one GetAll call.
 * send_media_command calls a Player method on the bus name that a session keeps as its handle.
 * Each public call takes its own bus reference and releases it before returning. Every D-Bus call
 * goes through call(), so a failure or a timeout shows up only as an empty pointer.
 */
#include "platform/media_sessions.h"

#include <gio/gio.h>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

constexpr const char* kPrefix = "org.mpris.MediaPlayer2.";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
// Caps each blocking bus call at 1.5 s, so a player that does not answer delays a listing by at
// most this much per call.
constexpr int kCallTimeoutMs = 1500;

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

GDBusConnection* session_bus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  return bus;
}

// Returns the reply, or an empty pointer on any error; the error details are dropped, so callers
// can tell only success from failure.
VariantPtr call(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method,
                GVariant* parameters, const GVariantType* reply) {
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_sync(bus, name, path, interface, method, parameters, reply,
                                                 G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (error) g_error_free(error);
  return VariantPtr(answer);
}

// "org.mpris.MediaPlayer2.firefox.instance_1_84" -> "firefox"
std::string app_id_of(const std::string& name) {
  // Strips the prefix, then everything from ".instance" on: a name made of the prefix plus
  // "player.instance_7" gives "player", and one without that suffix is kept whole.
  std::string id = name.substr(std::string(kPrefix).size());
  if (auto dot = id.find(".instance"); dot != std::string::npos) id.erase(dot);
  return id;
}

std::string string_of(GVariant* dict, const char* key) {
  VariantPtr value(g_variant_lookup_value(dict, key, G_VARIANT_TYPE_STRING));
  return value ? g_variant_get_string(value.get(), nullptr) : "";
}

// MPRIS times are in microseconds, and both signed and unsigned 64-bit values are accepted and
// turned into seconds, e.g. 90000000 gives 90.0. Any other type gives nullopt, the same as a
// missing key.
std::optional<double> microseconds_of(GVariant* dict, const char* key) {
  GVariant* raw = g_variant_lookup_value(dict, key, nullptr);
  if (!raw) return std::nullopt;
  VariantPtr value(raw);
  if (g_variant_is_of_type(raw, G_VARIANT_TYPE_INT64)) return g_variant_get_int64(raw) / 1e6;
  if (g_variant_is_of_type(raw, G_VARIANT_TYPE_UINT64)) return static_cast<double>(g_variant_get_uint64(raw)) / 1e6;
  return std::nullopt;
}

// A string list is joined with ", ", e.g. ["A","B"] gives "A, B"; when the key is missing or is
// not a list, a plain string value is tried instead.
std::string artists_of(GVariant* metadata) {
  VariantPtr list(g_variant_lookup_value(metadata, "xesam:artist", G_VARIANT_TYPE_STRING_ARRAY));
  if (!list) return string_of(metadata, "xesam:artist");
  std::string joined;
  gsize count = 0;
  // The array from g_variant_get_strv must be freed, but its strings belong to the variant, so
  // only the array is released with g_free.
  const gchar** names = g_variant_get_strv(list.get(), &count);
  for (gsize i = 0; i < count; ++i) joined += (i ? ", " : "") + std::string(names[i]);
  g_free(names);
  return joined;
}

MediaSession read_player(GDBusConnection* bus, const std::string& name) {
  MediaSession session;
  session.handle = name;
  session.app_id = app_id_of(name);
  VariantPtr all = call(bus, name.c_str(), "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "GetAll",
                        g_variant_new("(s)", kPlayer), G_VARIANT_TYPE("(a{sv})"));
  if (!all) return session;
  VariantPtr properties(g_variant_get_child_value(all.get(), 0));
  std::string status = string_of(properties.get(), "PlaybackStatus");
  // A missing status, or any status other than these two, maps to Other.
  session.state = status == "Playing"  ? PlaybackState::Playing
                  : status == "Paused" ? PlaybackState::Paused
                                       : PlaybackState::Other;
  session.position_sec = microseconds_of(properties.get(), "Position");
  VariantPtr metadata(g_variant_lookup_value(properties.get(), "Metadata", G_VARIANT_TYPE_VARDICT));
  // has_metadata records that the dictionary was present, even when every field read from it turns
  // out empty.
  if (metadata) {
    session.has_metadata = true;
    session.title = string_of(metadata.get(), "xesam:title");
    session.artist = artists_of(metadata.get());
    session.album = string_of(metadata.get(), "xesam:album");
    session.art_url = string_of(metadata.get(), "mpris:artUrl");
    session.duration_sec = microseconds_of(metadata.get(), "mpris:length");
  }
  return session;
}

}  // namespace

std::optional<std::vector<MediaSession>> list_media_sessions() {
  GDBusConnection* bus = session_bus();
  if (!bus) return std::nullopt;
  VariantPtr names = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                          nullptr, G_VARIANT_TYPE("(as)"));
  if (!names) {
    g_object_unref(bus);
    return std::nullopt;
  }
  std::vector<std::string> players;
  GVariantIter* iter = nullptr;
  const gchar* name = nullptr;
  g_variant_get(names.get(), "(as)", &iter);
  // "&s" borrows each string from the variant, so a name is copied into players before the
  // iterator moves on.
  while (g_variant_iter_loop(iter, "&s", &name)) {
    if (g_str_has_prefix(name, kPrefix)) players.emplace_back(name);
  }
  g_variant_iter_free(iter);
  // The bus lists names in no fixed order; by name keeps the choice between equals stable.
  std::sort(players.begin(), players.end());
  std::vector<MediaSession> sessions;
  for (const auto& player : players) sessions.push_back(read_player(bus, player));
  g_object_unref(bus);
  return sessions;
}

bool send_media_command(const std::string& handle, MediaCommand command) {
  GDBusConnection* bus = session_bus();
  if (!bus) return false;
  const char* method = command == MediaCommand::Next       ? "Next"
                       : command == MediaCommand::Previous ? "Previous"
                                                           : "PlayPause";
  VariantPtr answer = call(bus, handle.c_str(), "/org/mpris/MediaPlayer2", kPlayer, method, nullptr, nullptr);
  g_object_unref(bus);
  // True only when the player sent a reply; the reply's contents are not inspected.
  return answer != nullptr;
}

}  // namespace platform
