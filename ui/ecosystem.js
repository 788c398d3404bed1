/* Zarno Launcher ecosystem module: player profile, servers hub, optimiser, asset store, and the Java and
 * storage panes of the settings. Self-contained: it reaches the rest of the page only through the globals
 * of renderer.js (escapeHtml, html, showToast, showConfirm, isOfflineSession) and window.electronAPI. */
(function () {
  'use strict';

  if (window.__zarnoEcosystemInitDone) return;
  window.__zarnoEcosystemInitDone = true;

  function init() {
    // Features of this module register here.
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', init, { once: true });
  } else {
    init();
  }
})();
