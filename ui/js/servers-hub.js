// Servers hub: favourite servers, parallel pings, quick connect, home strip.

import { $, getNetworkGameHost, html, rawHtml, safeUrl, setHtml, showToast } from './core.js';
import { api, num } from './formatters.js';
import { DEFAULT_GAME_PORT, setPendingJoinServer } from './launch.js';
import { setText } from './session-store.js';
import { clickTab } from './shell.js';

// "host:port" with a port 1..65535 after the last colon, else the whole text on the default port.
export function parseServerAddress(raw) {
  const text = String(raw ?? '').trim();
  if (!text) return null;
  const colon = text.lastIndexOf(':');
  if (colon > 0 && colon < text.length - 1) {
    const tail = text.slice(colon + 1);
    const port = /^\d+$/.test(tail) ? Number(tail) : 0;
    if (port >= 1 && port <= 65535) return { host: text.slice(0, colon), port };
  }
  return { host: text, port: DEFAULT_GAME_PORT };
}

// The favourites as last loaded or saved, and the latest ping answer per "host:port".
const hub = { servers: [], pings: new Map() };

const serverKey = (host, port) => host + ':' + port;
const displayAddress = (server) => server.host + (num(server.port) && num(server.port) !== DEFAULT_GAME_PORT ? ':' + num(server.port) : '');
const pingClass = (ms) => (ms <= 60 ? 'is-good' : ms <= 130 ? 'is-medium' : 'is-bad');

export function quickPlayConnect(host, port) {
  const target = displayAddress({ host, port });
  setPendingJoinServer(target);
  clickTab('home');
  showToast(target + ' sunucusuna Quick Play ile bağlanılıyor...');
  $('play-btn')?.click();
}

const listOf = (answer) => {
  const list = Array.isArray(answer) ? answer : answer && Array.isArray(answer.servers) ? answer.servers : [];
  return list.filter((s) => s && typeof s === 'object' && s.host);
};

export function ensureHubSkeleton() {
  const root = $('servers-hub-root');
  if (!root || $('servers-hub-list')) return root;
  root.innerHTML = html`
    <form id="servers-hub-add-form" class="hub-add" autocomplete="off">
      <input id="servers-hub-name" class="zarno-input" type="text" placeholder="Sunucu adı (isteğe bağlı)" maxlength="48">
      <input id="servers-hub-address" class="zarno-input" type="text" placeholder="Sunucu adresi (ör. ${getNetworkGameHost()})" maxlength="255">
      <button class="accent-btn" type="submit"><i class="fa-solid fa-plus"></i> Ekle</button>
      <button id="servers-hub-refresh-btn" class="ghost-btn" type="button" title="Yeniden ölç"><i class="fa-solid fa-rotate"></i></button>
    </form>
    <div id="servers-hub-list" class="hub-list"></div>`.toString();
  $('servers-hub-add-form').addEventListener('submit', (e) => { e.preventDefault(); addFavoriteServer(); });
  $('servers-hub-refresh-btn').addEventListener('click', () => { hub.pings.clear(); renderServers(); pingAllServers(); });
  $('servers-hub-list').addEventListener('click', onHubClick);
  return root;
}

function serverCard(server) {
  const ping = hub.pings.get(serverKey(server.host, server.port));
  const pending = !ping;
  const favicon = ping && ping.online ? safeUrl(ping.favicon) : '';
  const motd = pending ? 'Sunucu durumu sorgulanıyor...' : ping.online ? (ping.motd || 'Çevrimiçi Minecraft Sunucusu') : (ping.error || 'Sunucuya ulaşılamadı');
  const pill = pending ? html`<span class="hub-ping is-pending">Ölçülüyor</span>`
    : ping.online ? html`<span class="hub-ping ${pingClass(num(ping.latencyMs))}">${num(ping.latencyMs)} ms</span>` : html`<span class="hub-ping is-offline">Çevrimdışı</span>`;
  return html`
    <div class="hub-card ${ping && !ping.online ? 'is-offline' : ''}" data-server-id="${server.id}">
      <div class="hub-card__icon">${favicon ? html`<img src="${favicon}" alt="">` : rawHtml('<i class="fa-solid fa-globe"></i>')}</div>
      <div class="hub-card__body">
        <div class="hub-card__name">${server.name}${server.pinned ? html`<span class="sp-pill sp-pill--accent">Resmi</span>` : ''}</div>
        <div class="hub-card__address">${displayAddress(server)}</div>
        <div class="hub-card__motd">${motd}</div>
      </div>
      <div class="hub-card__side">
        <span class="hub-card__players"><i class="fa-solid fa-user-group"></i> ${ping && ping.online ? num(ping.playersOnline) + '/' + num(ping.playersMax) : '—'}</span>
        ${pill}
        <div class="hub-card__actions">
          <button class="accent-btn" data-hub-join="${server.id}" type="button"><i class="fa-solid fa-bolt"></i> Hızlı Bağlan</button>
          ${server.pinned ? '' : html`<button class="ghost-btn ghost-btn--danger" data-hub-delete="${server.id}" type="button" title="Sunucuyu Sil"><i class="fa-solid fa-trash"></i></button>`}
        </div>
      </div>
    </div>`;
}

function renderServers() {
  ensureHubSkeleton();
  const list = $('servers-hub-list');
  if (list) {
    setHtml(list, hub.servers.length ? hub.servers.map(serverCard)
      : html`<div class="sp-empty"><i class="fa-solid fa-server"></i> Henüz favori sunucu eklenmedi.</div>`);
  }
  renderHomeStrip();
}

export function homeTarget() {
  return hub.servers[0] || { name: 'Zarno Network', host: getNetworkGameHost(), port: DEFAULT_GAME_PORT };
}

function renderHomeStrip() {
  const target = homeTarget();
  const ping = hub.pings.get(serverKey(target.host, target.port));
  setText('home-qp-server', target.name || target.host);
  const dot = $('home-qp-dot');
  if (dot) dot.classList.toggle('is-live', !!(ping && ping.online));
  setText('home-qp-players', ping && ping.online ? num(ping.playersOnline) + '/' + num(ping.playersMax) : '0/0');
  const pingEl = $('home-qp-ping');
  if (pingEl) {
    pingEl.textContent = ping && ping.online ? num(ping.latencyMs) + ' ms' : ping ? 'Çevrimdışı' : '—';
    pingEl.className = 'quickplay-capsule__ping ' + (ping ? (ping.online ? pingClass(num(ping.latencyMs)) : 'is-offline') : '');
  }
}

async function pingOne(server) {
  let result;
  try {
    result = await api().pingMcServer(server.host, num(server.port) || DEFAULT_GAME_PORT);
  } catch (err) {
    result = null;
  }
  if (!result || typeof result !== 'object') result = { online: false, latencyMs: -1, error: 'Zaman aşımı' };
  hub.pings.set(serverKey(server.host, server.port), result);
  renderServers();
}

function pingAllServers() {
  const targets = hub.servers.length ? hub.servers : [homeTarget()];
  return Promise.all(targets.map(pingOne));
}

export async function loadAndPingServers() {
  let answer = null;
  try {
    answer = await api().getFavoriteServers();
  } catch (err) {
    console.error('[Zarno] favourite servers failed:', err);
  }
  hub.servers = listOf(answer);
  renderServers();
  await pingAllServers();
}

async function saveServers(list) {
  let answer = null;
  try {
    answer = await api().saveFavoriteServers(list);
  } catch (err) {
    console.error('[Zarno] saving favourite servers failed:', err);
  }
  // The host's cleaned list when it sent one; else the list as asked, never an empty page.
  hub.servers = Array.isArray(answer) || Array.isArray(answer?.servers) ? listOf(answer) : list;
}

async function addFavoriteServer() {
  const nameInput = $('servers-hub-name');
  const addressInput = $('servers-hub-address');
  const parsed = parseServerAddress(addressInput?.value);
  if (!parsed || !parsed.host) {
    showToast('Geçerli bir sunucu adresi girin (ör. ' + getNetworkGameHost() + ').', 'warning');
    return;
  }
  const name = (nameInput?.value || '').trim() || parsed.host;
  await saveServers(hub.servers.concat([{ id: 'srv-' + Date.now(), name, host: parsed.host, port: parsed.port, pinned: false }]));
  if (nameInput) nameInput.value = '';
  if (addressInput) addressInput.value = '';
  renderServers();
  pingAllServers();
  showToast(name + ' favori sunuculara eklendi.');
}

async function onHubClick(e) {
  const join = e.target.closest('[data-hub-join]');
  const del = e.target.closest('[data-hub-delete]');
  const server = hub.servers.find((s) => String(s.id) === String((join || del)?.dataset.hubJoin ?? (join || del)?.dataset.hubDelete));
  if (!server) return;
  if (join) { quickPlayConnect(server.host, server.port); return; }
  if (server.pinned) return;
  await saveServers(hub.servers.filter((s) => s !== server));
  renderServers();
}
