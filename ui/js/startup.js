// Start-up: the ordered start-up steps (the last module to run).

import {
  bindAccountManager, bindAccountPopover, bindAccountsPane, renderAccountsPageUI, subscribeSessionEvents,
} from './accounts.js';
import { bindPictureFallbacks } from './core.js';
import { bindCrashAnalyzer, initPerformanceMonitor, initPlayStats } from './diagnostics.js';
import { initEcosystem } from './ecosystem-startup.js';
import { initGallery } from './gallery.js';
import { initHomeDashboard } from './home.js';
import { bindGameConsole, bindPlayButton, subscribeLaunchEvents } from './launch.js';
import { initModsManagerUI } from './mods.js';
import { syncSavedAccountsToDisk } from './session-store.js';
import { bindSettingsView, loadSystemInformation, restoreSettings, startAutoUpdateChecks } from './settings.js';
import {
  bindLogConsoleDialog, bindNavTabs, bindShellControls, hookSplashFinish, initEulaGate, loadClientVersionLabel,
  settleFirstScreen,
} from './shell.js';
import { initSocial } from './shoutbox.js';
import { bindAuthOverlay, bindWebSsoModal, initSessionAndAuth, showInitialAuthState } from './sign-in.js';
import { bindChangelogPane, loadChangelogUI, subscribeSettingsEvents } from './system-settings.js';
import { applyTheme, initAppearance, scheduleBackgroundParticles } from './theme.js';
import { bindAddVersionDialog, bindHomeVersionPicker, bindVersionsUI, populateVersionUI } from './versions.js';

/* ======================================================================
 * 9. Start-up
 * ====================================================================== */

// One failing feature must not stop the others from starting.
export function runStartupStep(name, fn) {
  try {
    const result = fn();
    if (result && typeof result.catch === 'function') {
      result.catch((err) => console.error('[Zarno] start-up step failed:', name, err));
    }
  } catch (err) {
    console.error('[Zarno] start-up step failed:', name, err);
  }
}

// Top level, in this order: picture fallbacks, session and accounts, navigation and splash, versions
// and settings, launch and console, social, timers.
runStartupStep('picture-fallbacks', bindPictureFallbacks);
runStartupStep('session', () => {
  showInitialAuthState();
  bindAuthOverlay();
  bindWebSsoModal();
  initSessionAndAuth().catch((err) => console.error('[Zarno] session start failed', err));
  syncSavedAccountsToDisk();
  subscribeSessionEvents();
});
runStartupStep('tabs', bindNavTabs);
runStartupStep('settings', () => {
  restoreSettings();
  bindSettingsView();
  bindChangelogPane();
  subscribeSettingsEvents();
  startAutoUpdateChecks();
  return loadSystemInformation();
});
runStartupStep('shell-controls', bindShellControls);
runStartupStep('splash', hookSplashFinish);
runStartupStep('log-console', bindLogConsoleDialog);
runStartupStep('versions-ui', bindVersionsUI);
runStartupStep('versions', populateVersionUI);
runStartupStep('play-button', bindPlayButton);
runStartupStep('launch-events', subscribeLaunchEvents);
runStartupStep('game-console', bindGameConsole);

document.addEventListener('DOMContentLoaded', () => {
  runStartupStep('account-bindings', () => {
    bindAccountPopover();
    bindAccountManager();
    bindAccountsPane();
  });
  runStartupStep('particles', scheduleBackgroundParticles);
  runStartupStep('eula', initEulaGate);
  runStartupStep('changelog', loadChangelogUI);
  runStartupStep('accounts-pane', renderAccountsPageUI);
  runStartupStep('appearance', initAppearance);
  runStartupStep('deferred-theme', () => { if (localStorage.getItem('zarno-settings')) applyTheme(localStorage.getItem('zarno-selected-accent') || ''); });
  runStartupStep('version-label', loadClientVersionLabel);
  runStartupStep('mods-manager', initModsManagerUI);
  runStartupStep('gallery', initGallery);
  runStartupStep('crash-analyzer', bindCrashAnalyzer);
  runStartupStep('add-version', bindAddVersionDialog);
  runStartupStep('home-version-picker', bindHomeVersionPicker);
  runStartupStep('performance-monitor', initPerformanceMonitor);
  runStartupStep('play-stats', initPlayStats);
  runStartupStep('home-dashboard', initHomeDashboard);
  runStartupStep('social', initSocial);
  initEcosystem();
  runStartupStep('first-screen', settleFirstScreen);
});
