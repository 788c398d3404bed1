// Friends and presence: friends list and drawer, friend actions, add-friend dialog, home friends card.

import { openAccountManagerModal } from './accounts.js';
import { closeChat, openChat, openSendInviteModal, processIncomingGameInvites } from './chat.js';
import {
  $, avatarUrl, getNetworkGameHost, getStoredSession, html, isOfflineSession, readStoredJson, sameName, setHtml,
  showConfirm, showToast, writeStoredJson,
} from './core.js';
import { updatePlayStatsUI } from './diagnostics.js';
import { getCurrentPresence, joinInvitedServer } from './launch.js';
import { getRoleBadgeHtml, showOverlay } from './session-store.js';
import { onSessionChange, sessionStillOnline } from './session.js';
import { closeDrawer, openDrawer } from './shell.js';
import { clearSocialStateOnOffline, stopShoutboxOpenPoll } from './shoutbox.js';

/* ======================================================================
 * Friends, chat and presence
 * ====================================================================== */

const FRIENDS_RELOAD_MS = 12000;
const PRESENCE_PING_MS = 20000;
const FRIENDS_RETRY_MS = 1200;
export const CHAT_POLL_MS = 1800;
export const TYPING_STOP_MS = 1800;
export const SHOUTBOX_BACKGROUND_MS = 15000;
export const SHOUTBOX_OPEN_MS = 6000;
const FRIEND_FEEDBACK_MS = 2800;
export const GIF_SEARCH_DELAY_MS = 500;
export const NEAR_BOTTOM_PX = 80;
const CUSTOM_STATUS_MAX = 25;
export const DISMISSED_INVITES_KEPT = 40;
export const INVITES_SHOWN_AT_ONCE = 3;
const SOCIAL_OFFLINE_TEXT = 'Arkadaşlık sistemi çevrimdışı modda kullanılamaz!';

export const CHAT_REACTIONS = ['👍', '❤️', '😂', '😮', '😢', '🎉'];
export const EMOJI_SETS = {
  smileys: [...'😀😃😄😁😆😅🤣😂🙂🙃😉😊😇🥰😍🤩😘😗😚😙😋😛😜🤪😝🤑🤗🤭🤫🤔🤐🤨😐😑😶😏😒🙄😬🤥😌😔😪🤤😴😷🤒🤕🤢🤮🥵🥶🥴😵🤯🤠🥳😎🤓🧐😕😟🙁😮😯😲😳🥺😦😧😨😰😥😢😭😱😖😣😞😓😩😫🥱😤😡😠🤬😈👿💀☠️💩🤡👹👺👻👽👾🤖😺😸😹😻😼😽🙀😿😾'.replace(/\uFE0F/g, '')],
  gestures: [...'👋🤚🖐✋🖖👌🤌🤏✌🤞🤟🤘🤙👈👉👆🖕👇☝👍👎✊👊🤛🤜👏🙌👐🤲🤝🙏✍💅🤳💪🦾🦵🦶👂🦻👃🧠👀👁👅👄💋🫶🫡🫠🫢🫣🤷🤦🙋🙆🙅💁🙇🧏'],
  animals: [...'🐶🐱🐭🐹🐰🦊🐻🐼🐨🐯🦁🐮🐷🐽🐸🐵🙈🙉🙊🐒🐔🐧🐦🐤🐣🐥🦆🦅🦉🦇🐺🐗🐴🦄🐝🐛🦋🐌🐞🐜🦟🦗🕷🦂🐢🐍🦎🦖🦕🐙🦑🦐🦞🦀🐡🐠🐟🐬🐳🐋🦈🐊🐅🐆🦓🦍🦧🐘🦛🦏🐪🐫🦒🦘🐃🐂🐄🐎🐖🐏🐑🦙🐐🦌🐕🐩🦮🐈🐓🦃🦚🦜🦢🦩🕊🐇🦝🦨🦡🦦🦥🐁🐀🐿🦔'],
  gaming: [...'🎮🕹🎲♟🎯🎳🏆🥇🥈🥉🏅🎖🎗🎫🎟🎪🎭🎨🎬🎤🎧🎼🎹🥁🎷🎺🎸🪕🎻⚔🗡🛡🏹🪓⛏🔨🪄💎💰🪙🧱🪵🧨💣🔥⚡🌋🏰🏯🗺🧭⛺🏕🚀🛸🐉👾🤖🧟🧛🧙🧝🧞🦸🦹⭐🌟✨💥💫🎉🎊🎁🔑🗝🧪⚗🔮🧿📦'],
  symbols: [...'❤🧡💛💚💙💜🖤🤍🤎💔❣💕💞💓💗💖💘💝💟☮✝☪🕉☸✡🔯🕎☯☦🛐⛎♈♉♊♋♌♍♎♏♐♑♒♓🆔⚛🉑☢☣📴📳🈶🈚🈸🈺🈷✴🆚💮🉐㊙㊗🈴🈵🈹🈲🅰🅱🆎🆑🅾🆘❌⭕🛑⛔📛🚫💯💢♨🚷🚯🚳🚱🔞📵🚭❗❕❓❔‼⁉🔅🔆〽⚠🚸🔱⚜🔰♻✅🈯💹❇✳❎🌐💠Ⓜ🌀💤'],
};
export const EMOJI_PER_ROW = 7;

export let lastFriendsListState = [];
export let activeChatFriend = null;
let friendsLoopTimer = 0;
let presenceLoopTimer = 0;
let friendsLoadRetryTimer = 0;
export let chatMessagesInterval = 0;
let activeFriendsUser = null;
let lastPendingInvites = [];

export function getLastPendingInvites() { return lastPendingInvites; }
export function setActiveChatFriend(name) { activeChatFriend = name; }
export function setChatMessagesInterval(timer) { chatMessagesInterval = timer; }

// Forgets the signed-out user's lists, loops, invitations and chat partner.
export function resetFriendsState() {
  clearTimeout(friendsLoadRetryTimer);
  friendsLoadRetryTimer = 0;
  clearInterval(chatMessagesInterval);
  chatMessagesInterval = 0;
  activeFriendsUser = null;
  activeChatFriend = null;
  lastFriendsListState = [];
  lastPendingInvites = [];
}

export const chatState = { friend: null, signature: null, justOpened: false, reloadedLists: false, typing: false, typingTimer: 0, sending: false };
export const shoutboxState = { signature: null, lines: new Set(), openTimer: 0 };
export const homeFriendsCard = { user: null, friends: [], requests: [], tab: 'list' };
export const shownInviteIds = new Set();

// Turkish rules: "I" lower-cases to "ı", names sort with ç, ğ, ı, ö, ş, ü in their places.
const turkishCollator = new Intl.Collator('tr', { sensitivity: 'base', numeric: true });
function turkishLower(text) { return String(text ?? '').toLocaleLowerCase('tr'); }

export function socialUser() {
  const session = getStoredSession();
  if (!session || isOfflineSession()) return null;
  return String(session.username ?? '').trim() || null;
}

// True (after telling the user) when the session is offline.
export function refuseOffline(message = SOCIAL_OFFLINE_TEXT) {
  if (!isOfflineSession()) return false;
  showToast(message, 'error');
  return true;
}

export async function callSocial(method, ...args) {
  const fn = window.electronAPI?.[method];
  if (typeof fn !== 'function') return null;
  try { return await fn(...args); } catch (e) { return null; }
}

export function roleBadge(role) { return getRoleBadgeHtml(role, true); }

function friendStatus(friend) { return turkishLower(String(friend?.status ?? '').trim()); }
function isOfflineFriend(friend) { return friendStatus(friend) === 'offline'; }
function statusDotColor(status) {
  if (status === 'offline') return '#64748b';
  return status === 'away' ? '#f59e0b' : '#34d399';
}

export function showFriendFeedback(message, isError) {
  document.querySelectorAll('.friend-action-feedback').forEach((el) => el.remove());
  const el = document.createElement('div');
  el.className = 'friend-action-feedback' + (isError ? ' is-error' : '');
  el.setAttribute('role', 'status');
  el.textContent = String(message ?? '');
  document.body.appendChild(el);
  setTimeout(() => el.remove(), FRIEND_FEEDBACK_MS);
}

export function formatLastSeen(time) {
  const seen = time ? new Date(time) : null;
  if (!seen || Number.isNaN(seen.getTime())) return 'Uzun süredir çevrimdışı';
  const seconds = Math.max(0, Math.floor((Date.now() - seen.getTime()) / 1000));
  if (seconds < 60) return 'Az önce çevrimiçiydi';
  if (seconds < 3600) return Math.floor(seconds / 60) + ' dakika önce çevrimiçiydi';
  if (seconds < 86400) return Math.floor(seconds / 3600) + ' saat önce çevrimiçiydi';
  if (seconds < 7 * 86400) return Math.floor(seconds / 86400) + ' gün önce çevrimiçiydi';
  return seen.toLocaleDateString('tr-TR', { day: 'numeric', month: 'short' });
}

function getActivityPresentation(friend) {
  if (isOfflineFriend(friend)) return { kind: 'offline', text: formatLastSeen(friend.lastSeen) };
  const server = String(friend?.serverName ?? '').trim();
  if (server) return { kind: 'server', text: server };
  if (friend?.activity === 'server') return { kind: 'server', text: 'Sunucuda' };
  if (friend?.activity === 'game') return { kind: 'game', text: 'Oyunda' };
  return { kind: 'menu', text: 'Ana Menü' };
}

// ---- Friends list: loading, loops, presence ----

// One retry per failed load (for whoever is signed in by then); a failed retry waits for the next
// loop or action.
function scheduleFriendsRetry() {
  if (friendsLoadRetryTimer) return;
  friendsLoadRetryTimer = setTimeout(() => {
    friendsLoadRetryTimer = 0;
    if (!document.hidden) loadFriends(undefined, true);
  }, FRIENDS_RETRY_MS);
}

export async function loadFriends(username, isRetry = false) {
  const user = String(username ?? socialUser() ?? '').trim();
  if (!user || isOfflineSession()) {
    clearSocialStateOnOffline();
    return;
  }
  const answer = await callSocial('getFriends', user);
  // Signed out or switched to another account meanwhile: the answer is someone else's now.
  if (!sameName(socialUser(), user)) return;
  if (answer && answer.success) {
    clearTimeout(friendsLoadRetryTimer);
    friendsLoadRetryTimer = 0;
    renderFriendsState(answer, user);
    startFriendLoops(user);
  } else if (!isRetry) {
    scheduleFriendsRetry();
  }
}

onSessionChange((session, synced) => synced.then(() => { if (sessionStillOnline()) loadFriends(); }));

export function stopFriendLoops() {
  clearInterval(friendsLoopTimer);
  clearInterval(presenceLoopTimer);
  friendsLoopTimer = 0;
  presenceLoopTimer = 0;
}

export function startFriendLoops(username) {
  if (friendsLoopTimer && presenceLoopTimer && activeFriendsUser === username) return;
  stopFriendLoops();
  activeFriendsUser = username;
  pingPresence(username);
  // The ticks follow the signed-in user, so an account switch never keeps the previous one online.
  friendsLoopTimer = setInterval(() => { if (!document.hidden) loadFriends(); }, FRIENDS_RELOAD_MS);
  presenceLoopTimer = setInterval(() => { if (!document.hidden) pingPresence(); }, PRESENCE_PING_MS);
}

export function pingPresence(username) {
  const user = String(username ?? socialUser() ?? '').trim();
  if (!user || isOfflineSession()) return undefined;
  const server = String(getCurrentPresence().server ?? '').trim();
  return callSocial('presencePing', {
    username: user,
    status: localStorage.getItem('zarno-presence-status') === 'away' ? 'away' : 'online',
    activity: getCurrentPresence().activity || 'menu',
    serverName: server || localStorage.getItem('zarno-custom-status') || '',
  });
}

// ---- Friends drawer: rendering ----

function friendOrderKey(username) { return 'zarno-friend-order:' + turkishLower(username); }

function sortFriends(list, order) {
  const rank = new Map(order.map((name, i) => [turkishLower(name), i]));
  const rankOf = (f) => (rank.has(turkishLower(f.username)) ? rank.get(turkishLower(f.username)) : Infinity);
  return list.slice().sort((a, b) => {
    const ra = rankOf(a);
    const rb = rankOf(b);
    if (ra !== rb) return ra < rb ? -1 : 1;
    return turkishCollator.compare(String(a.username), String(b.username));
  });
}

function setCount(id, value) {
  const el = $(id);
  if (el) el.textContent = String(value);
}

function friendRowHtml(friend) {
  const status = friendStatus(friend);
  const unread = Math.max(0, Number(friend.unreadCount) || 0);
  const offline = status === 'offline';
  return html`<div class="friend-item${offline ? ' is-offline' : ''}" draggable="true" data-friend="${friend.username}" data-status="${status}" data-role="${friend.role || ''}">
    <div class="friend-avatar-wrap"><img class="friend-avatar" src="${avatarUrl('avatar', friend.username, 38)}" alt="" loading="lazy"><span class="friend-status-dot" style="background: ${statusDotColor(status)}"></span></div>
    <div class="friend-info">
      <div class="friend-name-row"><span class="friend-name">${friend.username}</span>${roleBadge(friend.role)}${unread ? html`<span class="friend-unread">${unread}</span>` : ''}</div>
      <div class="friend-activity">${getActivityPresentation(friend).text}</div>
    </div>
    <div class="friend-actions">
      ${offline ? '' : html`<button class="friend-action-btn" data-action="invite" type="button" title="Bulunduğun sunucuya davet et"><i class="fa-solid fa-gamepad"></i></button>`}
      <button class="friend-action-btn" data-action="remove" type="button" title="Arkadaşı Sil"><i class="fa-solid fa-user-minus"></i></button>
      <button class="friend-action-btn friend-action-btn--danger" data-action="block" type="button" title="Kullanıcıyı Engelle"><i class="fa-solid fa-ban"></i></button>
    </div>
  </div>`;
}

function requestSender(request) {
  return String(request?.fromUsername || request?.from || request?.username || request?.sender || 'Oyuncu');
}

function requestRowHtml(request) {
  const name = requestSender(request);
  return html`<div class="friend-item friend-request" data-request-id="${request.id}" data-friend="${name}">
    <div class="friend-avatar-wrap"><img class="friend-avatar" src="${avatarUrl('avatar', name, 38)}" alt="" loading="lazy"></div>
    <div class="friend-info">
      <div class="friend-name-row"><span class="friend-name">${name}</span>${roleBadge(request.role)}</div>
      <div class="friend-activity">Arkadaşlık isteği</div>
    </div>
    <div class="friend-request-actions">
      <button class="mini-btn mini-btn--ok" data-respond="accept" type="button">Kabul</button>
      <button class="mini-btn mini-btn--no" data-respond="reject" type="button">Reddet</button>
    </div>
  </div>`;
}

function blockedRowHtml(name) {
  return html`<div class="friend-item friend-blocked" data-friend="${name}">
    <div class="friend-avatar-wrap"><img class="friend-avatar" src="${avatarUrl('avatar', name, 38)}" alt="" loading="lazy"></div>
    <div class="friend-info"><div class="friend-name-row"><span class="friend-name">${name}</span></div><div class="friend-activity">Engellendi</div></div>
    <button class="mini-btn" data-unblock="1" type="button">Engeli Kaldır</button>
  </div>`;
}

function fillList(id, rows) {
  const list = $(id);
  if (!list) return;
  setHtml(list, rows.length ? rows : html`<div class="friends-empty">${list.dataset.empty || ''}</div>`);
}

function updateFriendsBadge(requests, friends) {
  const badge = $('friends-badge');
  if (!badge) return;
  const total = requests.length + friends.reduce((sum, f) => sum + Math.max(0, Number(f.unreadCount) || 0), 0);
  badge.textContent = String(total);
  badge.style.display = total > 0 ? '' : 'none';
}

export function renderFriendsState(state, username) {
  const friends = (Array.isArray(state?.friends) ? state.friends : []).filter((f) => f && String(f.username ?? '').trim());
  const requests = (Array.isArray(state?.requests) ? state.requests : []).filter((r) => r && typeof r === 'object');
  lastFriendsListState = friends;
  lastPendingInvites = Array.isArray(state?.pendingInvites) ? state.pendingInvites : [];
  processIncomingGameInvites(lastPendingInvites);

  const order = readStoredJson(friendOrderKey(username), []);
  const names = Array.isArray(order) ? order.map(String) : [];
  const online = sortFriends(friends.filter((f) => !isOfflineFriend(f)), names);
  const offline = sortFriends(friends.filter(isOfflineFriend), names);

  setCount('requests-tab-count', requests.length);
  setCount('tab-requests-count', requests.length);
  setCount('online-count', online.length);
  setCount('offline-count', offline.length);
  setCount('friends-total-count-tab', friends.length);
  updateFriendsBadge(requests, friends);

  fillList('friend-requests-list', requests.map(requestRowHtml));
  fillList('online-friends-list', online.map(friendRowHtml));
  fillList('offline-friends-list', offline.map(friendRowHtml));
  loadBlockedUsers(username);
  applyFriendsFilter();
  renderHomeFriendsCard(username, friends, requests);
}

async function loadBlockedUsers(username) {
  const answer = await callSocial('getBlockedUsers', username);
  if (!sameName(socialUser(), username) || !Array.isArray(answer?.blockedUsers)) return;
  const names = answer.blockedUsers.map((n) => String(n ?? '').trim()).filter(Boolean);
  setCount('tab-blocked-count', names.length);
  setCount('blocked-tab-count', names.length);
  fillList('blocked-users-list', names.map(blockedRowHtml));
  applyFriendsFilter();
}

function activeFriendsTab() {
  return document.querySelector('.friends-tab.active')?.dataset.tab || 'online';
}

function applyFriendsFilter() {
  const query = turkishLower($('friends-search-input')?.value.trim() || '');
  const tab = activeFriendsTab();
  document.querySelectorAll('.friends-section').forEach((section) => {
    let matches = 0;
    section.querySelectorAll('.friend-item').forEach((row) => {
      const hit = !query || turkishLower(row.dataset.friend).includes(query);
      row.style.display = hit ? '' : 'none';
      if (hit) matches += 1;
    });
    section.style.display = section.dataset.tab === tab && (!query || matches > 0) ? '' : 'none';
  });
}

// ---- Friend actions ----

// Feedback with the answer's message, else the text for its outcome.
export async function runFriendAction(call, okText, errorText) {
  const answer = await call;
  const ok = !!answer?.success;
  showFriendFeedback(answer?.message || (ok ? okText : errorText), !ok);
  return answer;
}

// The request ids of the list are integers, and the server refuses one sent as text.
function requestIdValue(requestId) {
  return /^\d+$/.test(String(requestId)) ? Number(requestId) : requestId;
}

async function respondFriendRequest(username, requestId, action) {
  const text = action === 'accept' ? 'Arkadaşlık isteği kabul edildi.' : 'Arkadaşlık isteği reddedildi.';
  await runFriendAction(callSocial('respondFriendRequest', { username, requestId: requestIdValue(requestId), action }), text, text);
  loadFriends(username);
}

async function removeFriendAction(me, name) {
  const ok = await showConfirm(name + ' adlı arkadaşınızı silmek istediğinize emin misiniz?', 'ARKADAŞI SİL');
  if (!ok) return;
  const answer = await callSocial('removeFriend', me, name);
  if (answer?.success) loadFriends(me);
  else window.alert('Hata: ' + (answer?.message || 'Bilinmeyen hata'));
}

// Blocking and unblocking: confirmed, then a fixed text on success and the answer's message on failure.
async function confirmedBlockChange(me, name, change) {
  if (!(await showConfirm(change.question, change.title, { danger: change.danger === true }))) return;
  const answer = await callSocial(change.method, me, name);
  const ok = !!answer?.success;
  showFriendFeedback(ok ? change.okText : answer?.message || change.errorText, !ok);
  if (ok) loadFriends(me);
}

export function blockFriendAction(me, name) {
  return confirmedBlockChange(me, name, {
    question: name + ' adlı kullanıcıyı engellemek istediğinize emin misiniz?', title: 'KULLANICIYI ENGELLE',
    method: 'blockFriend', okText: 'Kullanıcı engellendi.', errorText: 'Kullanıcı engellenemedi.', danger: true,
  });
}

function unblockAction(me, name) {
  return confirmedBlockChange(me, name, {
    question: name + ' adlı kullanıcının engelini kaldırmak istediğinize emin misiniz?', title: 'ENGELİ KALDIR',
    method: 'removeFriend', okText: 'Engel kaldırıldı.', errorText: 'Engel kaldırılamadı.',
  });
}

function onFriendsListClick(e) {
  const me = socialUser();
  const row = e.target.closest('.friend-item');
  if (!me || !row) return;
  const name = row.dataset.friend;
  const respond = e.target.closest('[data-respond]');
  if (respond) {
    respondFriendRequest(me, row.dataset.requestId, respond.dataset.respond);
    return;
  }
  if (e.target.closest('[data-unblock]')) {
    unblockAction(me, name);
    return;
  }
  const action = e.target.closest('[data-action]')?.dataset.action;
  if (action === 'invite') openSendInviteModal(name);
  else if (action === 'remove') removeFriendAction(me, name);
  else if (action === 'block') blockFriendAction(me, name);
  else if (!row.classList.contains('friend-request') && !row.classList.contains('friend-blocked')) {
    openChat(name, row.dataset.status, row.dataset.role);
  }
}

// Drag reordering within one list; the order of both lists is saved for the signed-in user.
function bindFriendDragging() {
  let dragged = null;
  const lists = ['online-friends-list', 'offline-friends-list'].map($).filter(Boolean);
  for (const list of lists) {
    list.addEventListener('dragstart', (e) => {
      dragged = e.target.closest('.friend-item[draggable="true"]');
      if (dragged && e.dataTransfer) e.dataTransfer.effectAllowed = 'move';
    });
    list.addEventListener('dragover', (e) => {
      const over = e.target.closest('.friend-item');
      if (!dragged || !over || over === dragged || over.parentElement !== dragged.parentElement) return;
      e.preventDefault();
      const box = over.getBoundingClientRect();
      over.parentElement.insertBefore(dragged, e.clientY < box.top + box.height / 2 ? over : over.nextSibling);
    });
    list.addEventListener('drop', (e) => e.preventDefault());
    list.addEventListener('dragend', () => {
      if (!dragged) return;
      dragged = null;
      const me = socialUser();
      if (!me) return;
      const order = lists.flatMap((l) => [...l.querySelectorAll('.friend-item')].map((row) => row.dataset.friend));
      writeStoredJson(friendOrderKey(me), order);
    });
  }
}

function toggleFriendsDrawer() {
  if (refuseOffline()) return;
  const drawer = $('friends-drawer');
  if (!drawer) return;
  if (drawer.classList.contains('active')) {
    closeDrawer('friends-drawer');
    closeChat();
    return;
  }
  openDrawer('friends-drawer');
  stopShoutboxOpenPoll();
  loadFriends();
  updatePlayStatsUI();
}

function markPresencePill() {
  const away = localStorage.getItem('zarno-presence-status') === 'away';
  document.querySelectorAll('[data-presence-status]').forEach((pill) => {
    pill.classList.toggle('active', (pill.dataset.presenceStatus === 'away') === away);
  });
}

export function bindFriendsDrawer() {
  $('friends-toggle-btn')?.addEventListener('click', toggleFriendsDrawer);
  ['friend-requests-list', 'online-friends-list', 'offline-friends-list', 'blocked-users-list'].forEach((id) => {
    $(id)?.addEventListener('click', onFriendsListClick);
  });
  bindFriendDragging();
  document.querySelectorAll('.friends-tab').forEach((tab) => tab.addEventListener('click', () => {
    document.querySelectorAll('.friends-tab').forEach((t) => t.classList.toggle('active', t === tab));
    applyFriendsFilter();
  }));
  $('friends-search-input')?.addEventListener('input', applyFriendsFilter);

  const statusInput = $('my-custom-status-input');
  if (statusInput) {
    statusInput.value = localStorage.getItem('zarno-custom-status') || '';
    statusInput.addEventListener('change', () => {
      // Cut by characters, so an emoji at the limit is never halved.
      const text = Array.from(statusInput.value.trim()).slice(0, CUSTOM_STATUS_MAX).join('');
      statusInput.value = text;
      localStorage.setItem('zarno-custom-status', text);
      pingPresence();
      showToast('Özel durum mesajınız güncellendi!');
    });
  }
  document.querySelectorAll('[data-presence-status]').forEach((pill) => pill.addEventListener('click', () => {
    localStorage.setItem('zarno-presence-status', pill.dataset.presenceStatus);
    markPresencePill();
    pingPresence();
  }));
  markPresencePill();
  $('open-add-friend-btn')?.addEventListener('click', () => openAddFriendModal(''));
}

// ---- Add-friend dialog ----

function setAddFriendMessage(text, isError) {
  const msg = $('add-friend-msg');
  if (!msg) return;
  msg.textContent = text;
  msg.classList.toggle('is-error', !!isError);
}

function openAddFriendModal(prefill) {
  if (refuseOffline()) return;
  const overlay = $('add-friend-overlay');
  const input = $('add-friend-input');
  if (!overlay) return;
  if (input) input.value = String(prefill ?? '');
  setAddFriendMessage('', false);
  overlay.style.display = 'flex';
  setTimeout(() => input?.focus(), 40);
}

export function closeAddFriendModal() { showOverlay('add-friend-overlay', false); }

async function submitAddFriend() {
  const me = socialUser();
  const name = $('add-friend-input')?.value.trim() || '';
  if (!me || !name) return;
  setAddFriendMessage('İstek gönderiliyor...', false);
  const answer = await callSocial('addFriend', me, name);
  if (answer?.success) {
    setAddFriendMessage(answer.message || 'İstek gönderildi!', false);
    setTimeout(() => {
      closeAddFriendModal();
      loadFriends(me);
    }, 1500);
  } else {
    setAddFriendMessage(answer?.message || 'İstek gönderilemedi.', true);
  }
}

export function bindAddFriendDialog() {
  $('add-friend-submit-btn')?.addEventListener('click', submitAddFriend);
  $('add-friend-input')?.addEventListener('keydown', (e) => { if (e.key === 'Enter') submitAddFriend(); });
  $('add-friend-cancel-btn')?.addEventListener('click', closeAddFriendModal);
  $('add-friend-close-btn')?.addEventListener('click', closeAddFriendModal);
}

// ---- Home friends card ----

function isOnlineForCard(friend) {
  const status = friendStatus(friend);
  return status !== '' && status !== 'offline' && status !== 'çevrimdışı';
}

function homeDotClass(friend) {
  const status = friendStatus(friend);
  if (status === 'in-game' || friend.activity === 'game') return 'is-playing';
  if (status === 'idle' || status === 'away') return 'is-idle';
  if (status === 'online' || status === 'launcher') return 'is-launcher';
  return 'is-offline';
}

function pendingInviteFrom(name) {
  return lastPendingInvites.find((inv) => inv && sameName(inv.fromUsername, name));
}

function homeFriendRowHtml(friend) {
  const unread = Math.max(0, Number(friend.unreadCount) || 0);
  const invite = pendingInviteFrom(friend.username);
  return html`<div class="home-friend-row" tabindex="0" role="button" data-friend="${friend.username}" data-status="${friendStatus(friend)}" data-role="${friend.role || ''}">
    <span class="home-friend-row__avatar"><img src="${avatarUrl('avatar', friend.username, 64)}" alt="" loading="lazy"><span class="home-friend-dot ${homeDotClass(friend)}"></span></span>
    <span class="home-friend-row__info"><span class="home-friend-row__name">${friend.username}${unread ? html`<span class="friend-unread">${unread}</span>` : ''}${invite ? html`<span class="home-friend-join" data-join="${invite.serverName || ''}">Katıl</span>` : ''}</span>
    <span class="home-friend-row__activity">${getActivityPresentation(friend).text}</span></span>
    <span class="home-friend-row__actions">
      ${isOfflineFriend(friend) ? '' : html`<button class="friend-action-btn" data-home-action="invite" type="button" title="Oyuna / Sunucuya Davet Et"><i class="fa-solid fa-gamepad"></i></button>`}
      <button class="friend-action-btn" data-home-action="chat" type="button" title="Mesaj Gönder"><i class="fa-solid fa-comment"></i></button>
    </span>
  </div>`;
}

function homeCardEmpty(text, extra) {
  return html`<div class="home-friends-empty">${text}${extra || ''}</div>`;
}

function renderHomeListTab(body, query) {
  if (!homeFriendsCard.user) return setHtml(body, homeCardEmpty('Arkadaşlarını görmek için giriş yap.'));
  const q = turkishLower(query);
  const rows = homeFriendsCard.friends.filter((f) => !q || turkishLower(f.username).includes(q));
  if (rows.length) return setHtml(body, rows.map(homeFriendRowHtml));
  if (q) {
    return setHtml(body, homeCardEmpty('Listede eşleşen oyuncu yok.',
      html`<button id="home-friends-quick-add" class="accent-btn home-friends-quick-add" type="button" data-name="${query}">${query + ' ekle'}</button>`));
  }
  return setHtml(body, homeCardEmpty('Henüz ekli arkadaşın yok.'));
}

function renderHomeRequestsTab(body) {
  if (!homeFriendsCard.user) return setHtml(body, homeCardEmpty('İstekleri görmek için giriş yap.'));
  if (!homeFriendsCard.requests.length) return setHtml(body, homeCardEmpty('Bekleyen arkadaşlık isteği yok.'));
  return setHtml(body, homeFriendsCard.requests.map((r) => html`<div class="home-friend-row" data-request-id="${r.id}">
    <span class="home-friend-row__avatar"><img src="${avatarUrl('avatar', requestSender(r), 64)}" alt="" loading="lazy"></span>
    <span class="home-friend-row__info"><span class="home-friend-row__name">${requestSender(r)}</span><span class="home-friend-row__activity">Arkadaşlık isteği</span></span>
    <span class="home-friend-row__answers"><button class="mini-btn mini-btn--ok" data-respond="accept" type="button" title="Kabul">✓</button><button class="mini-btn mini-btn--no" data-respond="reject" type="button" title="Reddet">✕</button></span>
  </div>`));
}

export function renderHomeFriendsCard(user, friends, requests) {
  const card = $('home-friends-card');
  const body = $('home-friends-card-body');
  if (!card || !body) return;
  const offline = isOfflineSession();
  const search = $('home-friends-search');
  card.classList.toggle('is-offline', offline);
  if (offline) {
    setCount('home-friends-online-count', 0);
    setHtml(body, html`<div class="home-friends-lock">
      <i class="fa-solid fa-lock"></i><div class="home-friends-lock__title">Çevrimdışı Mod</div>
      <p>Arkadaş listesi, sohbet ve davetler yalnızca Zarno Resmi Hesabı ile giriş yapıldığında erişilebilir.</p>
      <button id="home-friends-login-btn" class="accent-btn" type="button">Zarno Hesabı ile Giriş Yap</button></div>`);
    return;
  }
  homeFriendsCard.user = user ? String(user) : null;
  if (Array.isArray(friends)) homeFriendsCard.friends = friends;
  if (Array.isArray(requests)) homeFriendsCard.requests = requests;
  card.classList.toggle('has-requests', homeFriendsCard.requests.length > 0);
  setCount('home-friends-online-count', homeFriendsCard.friends.filter(isOnlineForCard).length);
  $('home-friends-tab-list')?.classList.toggle('active', homeFriendsCard.tab === 'list');
  $('home-friends-tab-reqs')?.classList.toggle('active', homeFriendsCard.tab === 'reqs');
  if (homeFriendsCard.tab === 'reqs') renderHomeRequestsTab(body);
  else renderHomeListTab(body, search ? search.value.trim() : '');
};

function rerenderHomeFriendsCard() { renderHomeFriendsCard(homeFriendsCard.user, null, null); }

async function quickAddFriend(name) {
  const me = socialUser();
  if (!me || !name) return;
  const answer = await runFriendAction(callSocial('addFriend', me, name), name + ' için istek gönderildi.', 'İstek gönderilemedi.');
  if (!answer?.success) return;
  const search = $('home-friends-search');
  if (search) search.value = '';
  loadFriends(me);
}

function onHomeCardClick(e) {
  if (e.target.closest('#home-friends-login-btn')) {
    openAccountManagerModal();
    return;
  }
  if (refuseOffline()) return;
  const me = socialUser();
  const quick = e.target.closest('#home-friends-quick-add');
  if (quick) return quickAddFriend(quick.dataset.name);
  const requestRow = e.target.closest('[data-request-id]');
  const respond = e.target.closest('[data-respond]');
  if (requestRow && respond && me) return respondFriendRequest(me, requestRow.dataset.requestId, respond.dataset.respond);
  const row = e.target.closest('.home-friend-row[data-friend]');
  if (!row) return undefined;
  const join = e.target.closest('[data-join]');
  if (join) return joinInvitedServer(join.dataset.join || getNetworkGameHost());
  const action = e.target.closest('[data-home-action]')?.dataset.homeAction;
  if (action === 'invite') return openSendInviteModal(row.dataset.friend);
  return openChat(row.dataset.friend, row.dataset.status, row.dataset.role);
}

export function bindHomeFriendsCard() {
  const body = $('home-friends-card-body');
  body?.addEventListener('click', onHomeCardClick);
  body?.addEventListener('keydown', (e) => {
    const row = e.target.closest('.home-friend-row[data-friend]');
    if (!row || e.target !== row || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    openChat(row.dataset.friend, row.dataset.status, row.dataset.role);
  });
  const search = $('home-friends-search');
  search?.addEventListener('input', rerenderHomeFriendsCard);
  search?.addEventListener('keydown', (e) => { if (e.key === 'Enter') $('home-friends-quick-add')?.click(); });
  const tab = (which) => () => {
    if (refuseOffline()) return;
    homeFriendsCard.tab = which;
    rerenderHomeFriendsCard();
  };
  $('home-friends-tab-list')?.addEventListener('click', tab('list'));
  $('home-friends-tab-reqs')?.addEventListener('click', tab('reqs'));
  $('home-friends-add-btn')?.addEventListener('click', () => {
    if (refuseOffline()) return;
    const quick = $('home-friends-quick-add');
    if (search?.value.trim() && quick) quick.click();
    else openAddFriendModal(search?.value.trim() || '');
  });
  $('home-friends-manage-btn')?.addEventListener('click', () => {
    if (refuseOffline()) return;
    closeChat();
    $('friends-drawer')?.classList.contains('active') ? closeDrawer('friends-drawer') : openDrawer('friends-drawer');
    loadFriends();
  });
  rerenderHomeFriendsCard();
}
