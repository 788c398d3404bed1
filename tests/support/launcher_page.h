// Steps on the launcher's own page shared by the tests that drive the real window.
#pragma once

#include <string>

#include "common/result.h"
#include "support/webdriver.h"

namespace testkit {

// Accepts the licence when the page asks for it, once the page has loaded.
Status accept_eula_if_asked(WebDriverSession& page);

// The page searches Modrinth itself: its search answers one project, "sodium", whose one version's file
// is at arguments[0] (the jar download then goes through the launcher, so to the fake).
extern const char* const kPageModrinthSodium;

}  // namespace testkit
