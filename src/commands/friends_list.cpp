/*
 * Adds a "role" field to each person in the local API server's friends state, looked up by name
 * through a RoleLookup that the caller supplies. handle_get_friends reads the friends-state route
 * through read_route and passes either the answer or the fallback object to with_friend_roles.
 */
#include "commands/friends_list.h"

#include "commands/route_calls.h"
#include "server_api/friend_lists.h"

namespace commands {

namespace {

// Returns silently when the key is missing or does not hold an array, and skips entries that are
// not objects or whose name is missing, not a string or empty. role_of runs once for each named
// person and overwrites any "role" the server already sent.
void add_roles(Json& answer, const char* list_key, const char* name_key, const RoleLookup& role_of) {
  auto list = answer.find(list_key);
  if (list == answer.end() || !list->is_array()) return;
  for (Json& person : *list) {
    if (!person.is_object()) continue;
    auto name = person.find(name_key);
    if (name == person.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) continue;
    std::string role = role_of(name->get<std::string>());
    person["role"] = std::move(role);
  }
}

}  // namespace

Json with_friend_roles(Json friends_state, const RoleLookup& role_of) {
  // A non-object answer, such as null or an array, has no lists to decorate, so it is returned as
  // it came.
  if (!friends_state.is_object()) return friends_state;
  add_roles(friends_state, "friends", "username", role_of);
  add_roles(friends_state, "requests", "fromUsername", role_of);
  return friends_state;
}

Json handle_get_friends(const std::string& username, const RoleLookup& role_of) {
  // The lambda captures the username by copy. The fallback's lists are empty arrays, so adding
  // roles to it changes nothing.
  return with_friend_roles(read_route([username] { return server_api::route_friends_state(username); },
                                      {{"success", false}, {"friends", Json::array()}, {"requests", Json::array()}}),
                           role_of);
}

}  // namespace commands
