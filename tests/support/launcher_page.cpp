/*
 * Helpers for tests that drive the launcher's real window through a WebDriver session.
 * accept_eula_if_asked waits for the page to finish loading, then accepts the licence overlay if
 * it is showing. kPageModrinthSodium is script text run in the page: it replaces window.fetch so
 * that Modrinth search and version lookups get fixed answers.
 */
#include "support/launcher_page.h"

namespace testkit {

using namespace std::chrono_literals;

// Polls the script for up to 60 seconds, until it returns a non-empty string. 'eula' is checked
// before 'view-home', so if both are visible the overlay wins. An element counts as seen only if
// it has client rects and its computed display is not 'none'.
Status accept_eula_if_asked(WebDriverSession& page) {
  auto shown = page.wait_for(
      "(() => { const seen = (id) => { const e = document.getElementById(id);"
      "  return !!e && e.getClientRects().length > 0 && getComputedStyle(e).display !== 'none'; };"
      "  if (document.readyState !== 'complete') return '';"
      "  return seen('eula-overlay') ? 'eula' : seen('view-home') ? 'page' : ''; })()",
      60s);
  if (!shown.ok()) return shown.take_error();
  if (*shown != "eula") return ok_status();
  // The checkbox must be ticked first; the confirm button is clicked only if that click succeeded.
  if (Status ticked = page.click("#eula-accept-checkbox"); !ticked.ok()) return ticked;
  return page.click("#eula-confirm-btn");
}

const char* const kPageModrinthSodium = R"js(
  const [downloadUrl] = arguments;
  const answers = {
    '/v2/search': { hits: [{ slug: 'sodium', project_id: 'AANobbMI', title: 'Sodium', description: 'Hız', downloads: 10 }], total_hits: 1 },
    '/v2/project/sodium/version': [{ id: 'v1', files: [{ url: downloadUrl, filename: 'sodium-fabric-0.6.jar', primary: true }] }],
  };
  const pageFetch = window.fetch;
  window.fetch = (address, init) => {
    const url = new URL(String(address));
    if (url.origin === 'https://api.modrinth.com' && answers[url.pathname]) {
      return Promise.resolve(new Response(JSON.stringify(answers[url.pathname]), { headers: { 'Content-Type': 'application/json' } }));
    }
    return pageFetch(address, init);
  };)js";

}  // namespace testkit
