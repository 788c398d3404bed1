// Start-up of the profile, servers hub, optimiser and asset store: controls, observers and timers.

import { initAssetStore } from './asset-store.js';
import { $, isOfflineSession, sameName } from './core.js';
import { applySystemOptimization, loadSystemOptimizerPreview } from './optimizer.js';
import {
  clearProfileStateOnOffline, currentUser, ensureEconomyStrip, ensureProfileSkeleton, loadSurvivalProfile,
  onProfileOpened, refreshProfile, state, tickCountdowns,
} from './profile.js';
import { ensureHubSkeleton, homeTarget, loadAndPingServers, quickPlayConnect } from './servers-hub.js';
import { clickTab } from './shell.js';
import { runStartupStep } from './startup.js';

function observeSpotlightName() {
  const el = $('home-spotlight-username');
  if (!el || typeof MutationObserver !== 'function') return;
  let timer = 0;
  new MutationObserver(() => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      const user = currentUser();
      if (!user || sameName(user, state.lastUser) || sameName(user, state.pendingUser)) return;
      if (isOfflineSession()) { clearProfileStateOnOffline(); return; }
      loadSurvivalProfile(true);
    }, 200);
  }).observe(el, { childList: true, characterData: true, subtree: true });
}

function onAccountPopoverOpen() {
  if (isOfflineSession()) { clearProfileStateOnOffline(); return; }
  const user = currentUser();
  if (user && !sameName(user, state.lastUser)) loadSurvivalProfile(false);
}

function bindControls() {
  ensureProfileSkeleton();
  ensureEconomyStrip();
  ensureHubSkeleton();
  $('sp-refresh-btn')?.addEventListener('click', refreshProfile);
  // The opener is a nav tab too: the shell shows the view, this loads it.
  $('survival-profile-toggle-btn')?.addEventListener('click', () => { if (!isOfflineSession() && !state.opening) onProfileOpened('overview'); });
  $('account-dropdown-btn')?.addEventListener('click', () => setTimeout(onAccountPopoverOpen, 0));
  $('servers-hub-toggle-btn')?.addEventListener('click', () => loadAndPingServers());
  $('home-qp-all-btn')?.addEventListener('click', () => clickTab('servers'));
  $('home-qp-join-btn')?.addEventListener('click', () => { const t = homeTarget(); quickPlayConnect(t.host, t.port); });
  $('btn-apply-sys-optimize')?.addEventListener('click', applySystemOptimization);
}

// Run by the page's start-up after its own DOMContentLoaded steps.
export function initEcosystem() {
  runStartupStep('ecosystem-assets', initAssetStore);
  runStartupStep('ecosystem-controls', bindControls);
  runStartupStep('ecosystem-spotlight', observeSpotlightName);
  runStartupStep('ecosystem-optimizer', loadSystemOptimizerPreview);
  setInterval(() => runStartupStep('ecosystem-countdowns', tickCountdowns), 1000);
  setTimeout(() => {
    runStartupStep('ecosystem-profile', () => (isOfflineSession() ? clearProfileStateOnOffline() : loadSurvivalProfile(false)));
    runStartupStep('ecosystem-servers', loadAndPingServers);
  }, 900);
}
