// Stand-in for the launcher's injected bridge script, used only while the real one is not in the tree.
// Same page-side shape: window.electronAPI (frozen), __zarnoResolveRpc, __zarnoRejectRpc, __zarnoEmit,
// messages {"kind": "send" | "invoke"} posted through window.ipc.postMessage, "app-ready" 160 ms after
// the document is parsed.
(function () {
  if (window.top !== window || window.__zarnoBridgeInitialized) return;
  window.__zarnoBridgeInitialized = true;

  let nextRpcId = 1;
  const pendingRpc = new Map();
  const eventListeners = new Map();
  const post = (msg) => window.ipc.postMessage(JSON.stringify(msg));

  window.__zarnoResolveRpc = (id, result) => {
    const entry = pendingRpc.get(id);
    if (!entry) return;
    pendingRpc.delete(id);
    entry.resolve(result);
  };
  window.__zarnoRejectRpc = (id, message) => {
    const entry = pendingRpc.get(id);
    if (!entry) return;
    pendingRpc.delete(id);
    entry.reject(new Error(message || 'IPC hatasi'));
  };
  window.__zarnoEmit = (channel, data) => {
    const list = eventListeners.get(channel);
    if (!list || list.length === 0) return;
    for (const cb of list.slice()) {
      try { cb(data); } catch (err) { console.error('[ZarnoIPC] listener error on', channel, err); }
    }
  };

  const sendIpc = (channel, payload) => post({ kind: 'send', channel, payload: payload === undefined ? null : payload });
  const invokeIpc = (channel, ...args) => new Promise((resolve, reject) => {
    const id = nextRpcId++;
    pendingRpc.set(id, { resolve, reject });
    post({ kind: 'invoke', id, channel, args });
  });
  const onEvent = (channel, cb) => {
    if (typeof cb !== 'function') return;
    if (!eventListeners.has(channel)) eventListeners.set(channel, []);
    eventListeners.get(channel).push(cb);
  };

  const SPECIAL = { openDevTools: 'open-devtools', getMCVersions: 'get-mc-versions', getDBNews: 'get-db-news' };
  const channelOf = (method) => SPECIAL[method] || method.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
  const api = {};
  const sendsNone = ['closeApp', 'minimizeApp', 'maximizeApp', 'killGame', 'openGameFolder'];
  const sendsOne = ['openExternal', 'openExternalLink', 'launchGame', 'openSubFolder', 'openModsFolder'];
  sendsNone.forEach((m) => { api[m] = () => { sendIpc(channelOf(m), null); }; });
  sendsOne.forEach((m) => { api[m] = (x) => { sendIpc(channelOf(m), x); }; });
  api.setDiscordActivity = (username, details) => { sendIpc('set-discord-activity', { username, details }); };

  ['launch-progress', 'launch-closed', 'launch-status-update', 'game-log', 'mod-install-status', 'update-progress',
    'update-error', 'account-switched', 'web-deeplink', 'web-sso-login', 'web-launch-request', 'music-control']
    .forEach((ev) => { api['on' + ev.replace(/(^|-)([a-z])/g, (_, __, c) => c.toUpperCase())] = (cb) => { onEvent(ev, cb); }; });

  const invokesPlain = ['openDevTools', 'clearCache', 'getPlayStats', 'getMCVersions', 'getConfig', 'detectJavaPath',
    'getSystemInfo', 'getFavoriteServers', 'getSystemOptimization', 'applySystemOptimization', 'getLoginCredentials',
    'clearLoginCredentials', 'getSavedAccounts', 'getCustomInstances', 'getLauncherMusics', 'getShoutboxMessages',
    'getScreenshots', 'openScreenshotsFolder', 'getSavedSkin', 'getLivePerf', 'openLatestLogFolder', 'getDBNews',
    'listJavaRuntimes', 'browseJavaExe', 'getStorageStats', 'getClans',
    'openDirectory', 'ostrelHeartbeat', 'uploadMclogs', 'getFriends', 'respondFriendRequest', 'presencePing',
    'getBlockedUsers', 'startUpdateDownload', 'getInstalledMods', 'addModsDialog', 'checkZarnoPackMods',
    'saveFavoriteServers', 'saveLoginCredentials', 'syncSavedAccounts', 'saveCustomInstances', 'deleteScreenshot',
    'installCustomFile', 'updateSkin', 'applyGameTweak',
    'deleteMod', 'toggleModState', 'installDroppedMods', 'installDroppedModsData'];
  invokesPlain.forEach((m) => { api[m] = (...args) => invokeIpc(channelOf(m), ...args); });

  const packed = {
    leaderosLogin: ['username', 'password', 'ostrelUrl'],
    leaderosRegister: ['username', 'password', 'email', 'ostrelUrl'],
    addFriend: ['username', 'friendUsername'], getMessages: ['username', 'friendUsername'],
    sendMessage: ['username', 'friendUsername', 'text'],
    reactToMessage: ['username', 'friendUsername', 'messageId', 'emoji'],
    setFriendTyping: ['username', 'friendUsername', 'isTyping'],
    inviteFriend: ['username', 'friendUsername', 'serverName'],
    removeFriend: ['username', 'friendUsername'], blockFriend: ['username', 'friendUsername'],
    getUserRole: ['username', 'ostrelUrl'], installInstanceMod: ['instanceId', 'url', 'filename'],
    getInstanceAssets: ['instanceId', 'assetType'], installInstanceAsset: ['instanceId', 'assetType', 'url', 'filename'],
    deleteInstanceAsset: ['instanceId', 'assetType', 'filename'],
    toggleInstanceAsset: ['instanceId', 'assetType', 'filename', 'enable'],
    openAssetFolder: ['instanceId', 'assetType'], checkModUpdates: ['instanceId', 'mcVersion', 'loader'],
    applyModUpdates: ['instanceId', 'updates'], exchangeWebSsoCode: ['code'],
    sendShoutboxMessage: ['username', 'text'], downloadFile: ['url', 'filename', 'type'],
    readCrashLog: ['exitCode'], analyzeCrashLog: ['exitCode'], submitCrashReport: ['logContent', 'username'],
    pingServer: ['host', 'port'], getTopLoaders: ['ostrelUrl'], checkJavaForVersion: ['mcVersion'],
    installJavaForVersion: ['mcVersion'], claimDailyReward: ['username'], getQuests: ['username'],
    redeemPromoCode: ['username', 'code'],
  };
  Object.keys(packed).forEach((m) => {
    api[m] = (...values) => {
      const obj = {};
      packed[m].forEach((key, i) => { obj[key] = values[i]; });
      return invokeIpc(channelOf(m), obj);
    };
  });
  api.checkForUpdates = (force = false, customUrl = '') => invokeIpc('check-for-updates', { force: !!force, customUrl: customUrl || '' });
  api.getSurvivalProfile = (username, force = false) => invokeIpc('get-survival-profile', { username, force: !!force });
  api.getServerStats = (username, force = false) => invokeIpc('get-server-stats', { username, force: !!force });
  api.getSurvivalLeaderboards = (category, username = '', force = false) =>
    invokeIpc('get-survival-leaderboards', { category, username, force: !!force });
  api.pingMcServer = (host, port = 25565) => invokeIpc('ping-mc-server', { host, port });
  api.cleanStorageCache = (kind = 'cache') => invokeIpc('clean-storage-cache', { kind });

  Object.defineProperty(window, 'electronAPI', { value: Object.freeze(api), writable: false, configurable: false });

  const ready = () => setTimeout(() => sendIpc('app-ready', null), 160);
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready, { once: true });
  else ready();
})();
