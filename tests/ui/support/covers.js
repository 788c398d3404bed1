// What can stand over a moving 3D figure, each shown and taken away as the page does it (some through
// the page's own controls, some by code that sets a dialog's style directly): a figure under any of them
// pauses, and turns again once it is gone. The sign-in screen after signing out comes last, as it ends
// the session.
'use strict';

const HIDDEN_WINDOW = (hidden) => (hidden
  ? "Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });"
  : 'delete document.visibilityState;') + "document.dispatchEvent(new Event('visibilitychange'));";

const FIGURE_COVERS = [
  { name: 'account manager', show: 'zarno.openAccountManagerModal()', hide: "document.getElementById('account-manager-close-btn').click()" },
  { name: 'log console', show: 'zarno.openLogConsoleModal()', hide: "document.getElementById('log-console-close-btn').click()" },
  { name: 'SSO dialog', show: 'zarno.openWebSsoModal()', hide: "document.getElementById('web-sso-close-btn').click()" },
  { name: 'update dialog set by its style', show: "document.getElementById('update-overlay').style.display = 'flex'",
    hide: "document.getElementById('update-overlay').style.display = 'none'" },
  { name: 'friends drawer', show: "zarno.openDrawer('friends-drawer')", hide: "zarno.closeDrawer('friends-drawer')" },
  { name: 'performance drawer', show: "document.getElementById('perf-header-pill').click()",
    hide: "document.getElementById('perf-drawer-close-btn').click()" },
  { name: 'window hidden or minimised', show: HIDDEN_WINDOW(true), hide: HIDDEN_WINDOW(false) },
  { name: 'sign-in screen after signing out from the header', show: "document.getElementById('logout-btn-home').click()",
    hide: 'zarno.closeAuthModal()' },
];

module.exports = { FIGURE_COVERS };
