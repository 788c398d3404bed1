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

  // The page's methods, one for each row of src/commands/page_channels.table; the build puts them here.
  const api = {
    /* @ZARNO_PAGE_API@ */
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
