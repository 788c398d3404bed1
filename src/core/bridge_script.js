// The page side of the bridge to the launcher's native host. Injected into the top document before
// its own scripts; the host calls this function with {protocol, key, webMapAddress}.
(function (host) {
  'use strict';
  if (window.top !== window) return;
  // Only the launcher's own pages get the bridge.
  if (window.location.protocol !== host.protocol) return;
  if (window.__zarnoBridgeInitialized) return;
  window.__zarnoBridgeInitialized = true;

  // The host channel. Each message carries this run's key: frames of other origins cannot read it,
  // so the host can drop what they post straight to the message handler.
  if (!window.ipc) {
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
    if (!handler) return;
    const key = String(host.key);
    const channel = Object.freeze({
      postMessage(text) {
        handler.postMessage(key + ':' + String(text));
      },
    });
    Object.defineProperty(window, 'ipc', { value: channel, writable: false, configurable: false });
  }

  let nextRpcId = 1;
  const pendingRpc = new Map();
  const eventListeners = new Map();

  window.__zarnoResolveRpc = function (id, result) {
    const pending = pendingRpc.get(id);
    if (!pending) return;
    pendingRpc.delete(id);
    pending.resolve(result);
  };

  window.__zarnoRejectRpc = function (id, message) {
    const pending = pendingRpc.get(id);
    if (!pending) return;
    pendingRpc.delete(id);
    pending.reject(new Error(message || 'IPC hatasi'));
  };

  window.__zarnoEmit = function (channel, data) {
    const listeners = eventListeners.get(channel);
    if (!listeners || listeners.length === 0) return;
    for (const listener of listeners.slice()) {
      try {
        listener(data);
      } catch (error) {
        console.error('[ZarnoIPC] listener error on', channel, error);
      }
    }
  };

  function sendIpc(channel, payload) {
    window.ipc.postMessage(JSON.stringify({ kind: 'send', channel, payload: payload === undefined ? null : payload }));
  }

  function invokeIpc(channel, ...args) {
    return new Promise((resolve, reject) => {
      const id = nextRpcId++;
      pendingRpc.set(id, { resolve, reject });
      window.ipc.postMessage(JSON.stringify({ kind: 'invoke', id, channel, args }));
    });
  }

  function onEvent(channel, callback) {
    if (typeof callback !== 'function') return;
    if (!eventListeners.has(channel)) eventListeners.set(channel, []);
    eventListeners.get(channel).push(callback);
  }

  const send = (channel) => () => sendIpc(channel, null);
  const sendArg = (channel) => (value) => sendIpc(channel, value);
  const invoke = (channel) => () => invokeIpc(channel);
  const invokeArg = (channel) => (value) => invokeIpc(channel, value);
  const invokeArgs = (channel) => (...values) => invokeIpc(channel, ...values);
  // Arguments packed into one object whose keys are the parameter names.
  const invokePacked = (channel, names) => (...values) => {
    const packed = {};
    names.forEach((name, i) => {
      packed[name] = values[i];
    });
    return invokeIpc(channel, packed);
  };
  const subscribe = (channel) => (callback) => onEvent(channel, callback);

  const api = {
    closeApp: send('close-app'),
    minimizeApp: send('minimize-app'),
    maximizeApp: send('maximize-app'),
    killGame: send('kill-game'),
    openGameFolder: send('open-game-folder'),
    openExternal: sendArg('open-external'),
    openExternalLink: sendArg('open-external-link'),
    launchGame: sendArg('launch-game'),
    openSubFolder: sendArg('open-sub-folder'),
    openModsFolder: sendArg('open-mods-folder'),
    setDiscordActivity: (username, details) => sendIpc('set-discord-activity', { username, details }),

    onLaunchProgress: subscribe('launch-progress'),
    onLaunchClosed: subscribe('launch-closed'),
    onLaunchStatusUpdate: subscribe('launch-status-update'),
    onGameLog: subscribe('game-log'),
    onModInstallStatus: subscribe('mod-install-status'),
    onUpdateProgress: subscribe('update-progress'),
    onUpdateError: subscribe('update-error'),
    onAccountSwitched: subscribe('account-switched'),
    onWebDeeplink: subscribe('web-deeplink'),
    onWebSsoLogin: subscribe('web-sso-login'),
    onWebLaunchRequest: subscribe('web-launch-request'),
    onMusicControl: subscribe('music-control'),
    onWindowMaximized: subscribe('window-maximized'),

    openDevTools: invoke('open-devtools'),
    clearCache: invoke('clear-cache'),
    getPlayStats: invoke('get-play-stats'),
    getMCVersions: invoke('get-mc-versions'),
    getConfig: invoke('get-config'),
    detectJavaPath: invoke('detect-java-path'),
    getSystemInfo: invoke('get-system-info'),
    getFavoriteServers: invoke('get-favorite-servers'),
    getSystemOptimization: invoke('get-system-optimization'),
    applySystemOptimization: invoke('apply-system-optimization'),
    getLoginCredentials: invoke('get-login-credentials'),
    clearLoginCredentials: invoke('clear-login-credentials'),
    getSavedAccounts: invoke('get-saved-accounts'),
    getCustomInstances: invoke('get-custom-instances'),
    getLauncherMusics: invoke('get-launcher-musics'),
    getShoutboxMessages: invoke('get-shoutbox-messages'),
    getScreenshots: invoke('get-screenshots'),
    openScreenshotsFolder: invoke('open-screenshots-folder'),
    getSavedSkin: invoke('get-saved-skin'),
    getLivePerf: invoke('get-live-perf'),
    openLatestLogFolder: invoke('open-latest-log-folder'),
    getDBNews: invoke('get-db-news'),
    listJavaRuntimes: invoke('list-java-runtimes'),
    browseJavaExe: invoke('browse-java-exe'),
    getStorageStats: invoke('get-storage-stats'),
    getClans: invoke('get-clans'),

    openDirectory: invokeArg('open-directory'),
    ostrelHeartbeat: invokeArg('ostrel-heartbeat'),
    uploadMclogs: invokeArg('upload-mclogs'),
    getFriends: invokeArg('get-friends'),
    respondFriendRequest: invokeArg('respond-friend-request'),
    presencePing: invokeArg('presence-ping'),
    getBlockedUsers: invokeArg('get-blocked-users'),
    startUpdateDownload: invokeArg('start-update-download'),
    getInstalledMods: invokeArg('get-installed-mods'),
    addModsDialog: invokeArg('add-mods-dialog'),
    checkZarnoPackMods: invokeArg('check-zarno-pack-mods'),
    saveFavoriteServers: invokeArg('save-favorite-servers'),
    saveLoginCredentials: invokeArg('save-login-credentials'),
    syncSavedAccounts: invokeArg('sync-saved-accounts'),
    saveCustomInstances: invokeArg('save-custom-instances'),
    deleteScreenshot: invokeArg('delete-screenshot'),
    installCustomFile: invokeArg('install-custom-file'),
    updateSkin: invokeArg('update-skin'),
    applyGameTweak: invokeArg('apply-game-tweak'),

    deleteMod: invokeArgs('delete-mod'),
    toggleModState: invokeArgs('toggle-mod-state'),
    installDroppedMods: invokeArgs('install-dropped-mods'),
    installDroppedModsData: invokeArgs('install-dropped-mods-data'),

    leaderosLogin: invokePacked('leaderos-login', ['username', 'password', 'ostrelUrl']),
    leaderosRegister: invokePacked('leaderos-register', ['username', 'password', 'email', 'ostrelUrl']),
    addFriend: invokePacked('add-friend', ['username', 'friendUsername']),
    getMessages: invokePacked('get-messages', ['username', 'friendUsername']),
    sendMessage: invokePacked('send-message', ['username', 'friendUsername', 'text']),
    reactToMessage: invokePacked('react-to-message', ['username', 'friendUsername', 'messageId', 'emoji']),
    setFriendTyping: invokePacked('set-friend-typing', ['username', 'friendUsername', 'isTyping']),
    inviteFriend: invokePacked('invite-friend', ['username', 'friendUsername', 'serverName']),
    removeFriend: invokePacked('remove-friend', ['username', 'friendUsername']),
    blockFriend: invokePacked('block-friend', ['username', 'friendUsername']),
    getUserRole: invokePacked('get-user-role', ['username', 'ostrelUrl']),
    installInstanceMod: invokePacked('install-instance-mod', ['instanceId', 'url', 'filename']),
    getInstanceAssets: invokePacked('get-instance-assets', ['instanceId', 'assetType']),
    installInstanceAsset: invokePacked('install-instance-asset', ['instanceId', 'assetType', 'url', 'filename']),
    deleteInstanceAsset: invokePacked('delete-instance-asset', ['instanceId', 'assetType', 'filename']),
    toggleInstanceAsset: invokePacked('toggle-instance-asset', ['instanceId', 'assetType', 'filename', 'enable']),
    openAssetFolder: invokePacked('open-asset-folder', ['instanceId', 'assetType']),
    checkModUpdates: invokePacked('check-mod-updates', ['instanceId', 'mcVersion', 'loader']),
    applyModUpdates: invokePacked('apply-mod-updates', ['instanceId', 'updates']),
    exchangeWebSsoCode: invokePacked('exchange-web-sso-code', ['code']),
    sendShoutboxMessage: invokePacked('send-shoutbox-message', ['username', 'text']),
    downloadFile: invokePacked('download-file', ['url', 'filename', 'type']),
    readCrashLog: invokePacked('read-crash-log', ['exitCode']),
    analyzeCrashLog: invokePacked('analyze-crash-log', ['exitCode']),
    submitCrashReport: invokePacked('submit-crash-report', ['logContent', 'username']),
    pingServer: invokePacked('ping-server', ['host', 'port']),
    getTopLoaders: invokePacked('get-top-loaders', ['ostrelUrl']),
    checkJavaForVersion: invokePacked('check-java-for-version', ['mcVersion']),
    installJavaForVersion: invokePacked('install-java-for-version', ['mcVersion']),
    claimDailyReward: invokePacked('claim-daily-reward', ['username']),
    getQuests: invokePacked('get-quests', ['username']),
    redeemPromoCode: invokePacked('redeem-promo-code', ['username', 'code']),

    checkForUpdates: (force = false, customUrl = '') =>
      invokeIpc('check-for-updates', { force: Boolean(force), customUrl: customUrl || '' }),
    getSurvivalProfile: (username, force = false) =>
      invokeIpc('get-survival-profile', { username, force: Boolean(force) }),
    getServerStats: (username, force = false) => invokeIpc('get-server-stats', { username, force: Boolean(force) }),
    getSurvivalLeaderboards: (category, username = '', force = false) =>
      invokeIpc('get-survival-leaderboards', { category, username, force: Boolean(force) }),
    pingMcServer: (host, port = 25565) => invokeIpc('ping-mc-server', { host, port }),
    cleanStorageCache: (kind = 'cache') => invokeIpc('clean-storage-cache', { kind }),
  };

  Object.defineProperty(window, 'electronAPI', { value: Object.freeze(api), writable: false, configurable: false });

  // The window has no frame: presses on bare page areas move it, double presses maximise it.
  const INTERACTIVE = [
    'button', 'a', 'input', 'textarea', 'select', 'option', 'label', 'summary', 'canvas', 'video', 'audio',
    'iframe', '[contenteditable="true"]', '[role="button"]', '[role="tab"]', '[role="slider"]',
    '[role="menuitem"]', '[draggable="true"]', '[onclick]', '[data-tab]', '[data-subtab]',
    '.window-controls-top', '.zarno-nav-tabs', '.nav-tab', '.tab-btn', '.btn', '.btn3d', '.zarno-btn-primary',
    '.zarno-btn-secondary', '.zarno-btn-danger', '.user-badge-pill', '.skin-viewer-box', '.saved-acc-item',
    '.saved-account-row', '.account-row', '.zarno-card-row', '.zarno-set-item', '.instance-subtab', '.ver-card',
    '.profile-widget', '#accounts-switcher-dropdown', '.friends-drawer', '.perf-header-pill',
    '#perf-monitor-drawer', '#crash-reporter-overlay',
  ].join(',');
  const NO_DRAG_AREAS = '#auth-overlay,#account-manager-modal,#eula-overlay,#log-console-overlay,' +
    '.overlay-container,.modal-overlay,.tab-view';
  const DRAG_BARS = '.zarno-navbar,.top-header,.auth-header';

  function appRegion(element) {
    const style = window.getComputedStyle(element);
    const computed = style.getPropertyValue('app-region') || style.getPropertyValue('-webkit-app-region');
    if (computed) return computed.trim().toLowerCase();
    const inline = element.style.getPropertyValue('app-region') || element.style.getPropertyValue('-webkit-app-region');
    return (inline || '').trim().toLowerCase();
  }

  function mayDrag(target) {
    if (!(target instanceof Element)) return false;
    if (target.closest(INTERACTIVE)) return false;
    if (window.getComputedStyle(target).cursor === 'pointer') return false;
    if (target.closest(NO_DRAG_AREAS) && !target.closest(DRAG_BARS)) return false;
    for (let element = target; element; element = element.parentElement) {
      const region = appRegion(element);
      if (region === 'no-drag') return false;
      if (region === 'drag') return true;
      if (element.matches(DRAG_BARS)) return true;
    }
    return false;
  }

  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (!mayDrag(event.target)) return;
    sendIpc(event.detail >= 2 ? 'maximize-app' : 'drag-window', null);
  });

  // Outside links open in the user's browser; the page's own addresses and the web map stay.
  document.addEventListener('click', (event) => {
    const anchor = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!anchor) return;
    const href = anchor.getAttribute('href');
    if (!href || href.startsWith('#') || href.startsWith('javascript:')) return;
    let url;
    try {
      url = new URL(href, window.location.href);
    } catch (error) {
      return;
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
    if (url.hostname === 'zarevuvo.localhost' || url.host.includes(host.webMapAddress)) return;
    event.preventDefault();
    sendIpc('open-external', url.href);
  });

  // After the first frame: the launcher brings its window in with that frame.
  function reportReady() {
    requestAnimationFrame(() => requestAnimationFrame(() => sendIpc('app-ready', null)));
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', reportReady, { once: true });
  } else {
    reportReady();
  }
})
