// Start-up: the ordered start-up steps (loaded last).
'use strict';

/* ======================================================================
 * 9. Start-up
 * ====================================================================== */

// One failing feature must not stop the others from starting.
function runStartupStep(name, fn) {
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
});
