// Chat: conversations, emoji and GIF picker, game invitations.

import {
  $, avatarUrl, getNetworkGameHost, html, readStoredJson, sameName, setHtml, showToast, writeStoredJson, ZARNO_CONFIG,
  zarnoConfigReady,
} from './core.js';
import { updatePlayStatsUI } from './diagnostics.js';
import {
  activeChatFriend, callSocial, CHAT_POLL_MS, CHAT_REACTIONS, chatMessagesInterval, chatState, DISMISSED_INVITES_KEPT,
  EMOJI_PER_ROW, EMOJI_SETS, GIF_SEARCH_DELAY_MS, INVITES_SHOWN_AT_ONCE, lastFriendsListState, loadFriends,
  NEAR_BOTTOM_PX, refuseOffline, roleBadge, runFriendAction, setActiveChatFriend, setChatMessagesInterval,
  showFriendFeedback, shownInviteIds, socialUser, TYPING_STOP_MS,
} from './friends.js';
import { getCurrentPresence, joinInvitedServer, normalizeInviteServerAddress } from './launch.js';
import { closeDrawer, copyTextToClipboard, openDrawer } from './shell.js';

// ---- Chat ----

function findFriend(name) { return lastFriendsListState.find((f) => sameName(f.username, name)) || null; }

export function openChat(friendUsername, status, role) {
  if (refuseOffline()) return;
  const name = String(friendUsername ?? '').trim();
  if (!name) return;
  if (activeChatFriend && !sameName(activeChatFriend, name)) setFriendTypingSignal(activeChatFriend, false);
  setActiveChatFriend(name);
  Object.assign(chatState, { friend: name, signature: null, justOpened: true, reloadedLists: false, typing: false });
  clearTimeout(chatState.typingTimer);

  const friend = findFriend(name);
  const online = String(status ?? friend?.status ?? '') !== 'offline';
  const server = String(friend?.serverName ?? '').trim();
  const nameEl = $('chat-friend-name');
  if (nameEl) nameEl.textContent = name;
  setHtml($('chat-friend-role'), roleBadge(role || friend?.role));
  const sub = $('chat-friend-sub');
  if (sub) sub.textContent = server || (online ? 'Aktif' : 'Çevrimdışı');
  const dot = $('chat-friend-dot');
  if (dot) dot.style.background = online ? '#34d399' : '#64748b';
  const avatar = $('chat-friend-avatar');
  if (avatar) avatar.src = avatarUrl('avatar', name, 35);
  setHtml($('chat-drawer-body'), '');

  closeDrawer('friends-drawer');
  openDrawer('chat-drawer');
  clearInterval(chatMessagesInterval);
  loadChatMessages();
  setChatMessagesInterval(setInterval(loadChatMessages, CHAT_POLL_MS));
}

export function closeChat() {
  const friend = activeChatFriend;
  setActiveChatFriend(null);
  chatState.friend = null;
  clearInterval(chatMessagesInterval);
  setChatMessagesInterval(0);
  clearTimeout(chatState.typingTimer);
  closeDrawer('chat-drawer');
  if (friend) setFriendTypingSignal(friend, false);
  chatState.typing = false;
}

export function nearBottom(el) { return el.scrollHeight - el.scrollTop - el.clientHeight <= NEAR_BOTTOM_PX; }

export function messageTime(time) {
  const date = time ? new Date(time) : null;
  if (!date || Number.isNaN(date.getTime())) return '';
  return date.toLocaleTimeString('tr-TR', { hour: '2-digit', minute: '2-digit' });
}

function gifHostAllowed(host) {
  const hosts = Array.isArray(ZARNO_CONFIG.gif.hosts) ? ZARNO_CONFIG.gif.hosts : [];
  return hosts.some((allowed) => {
    const h = String(allowed).toLowerCase();
    return h && (host === h || host.endsWith('.' + h));
  });
}

// An inline GIF only for a bare https address on the GIF hosts; anything else stays text.
function inlineGifUrl(text) {
  const value = String(text ?? '').trim();
  if (!/^https:\/\/\S+$/i.test(value)) return null;
  try {
    const url = new URL(value);
    return url.protocol === 'https:' && !url.username && !url.password && gifHostAllowed(url.hostname.toLowerCase()) ? url.href : null;
  } catch (e) {
    return null;
  }
}

function inviteAddress(server) {
  const normalized = normalizeInviteServerAddress(server);
  return typeof normalized === 'string' && normalized ? normalized : (String(server ?? '').trim() || getNetworkGameHost());
}

function chatBodyHtml(text) {
  const invite = /^\[INVITE:(.*)\]$/s.exec(text);
  if (invite) {
    const server = invite[1].trim() || getNetworkGameHost();
    const address = inviteAddress(server);
    return html`<div class="chat-invite-card">
      <div class="chat-invite-card__label"><i class="fa-solid fa-gamepad"></i> SUNUCU DAVETİ</div>
      <div class="chat-invite-card__text">${server + ' sunucusuna katıl'}</div>
      <div class="chat-invite-card__actions">
        <button class="accent-btn" data-join="${address}" type="button" title="${address}">Katıl</button>
        <button class="icon-btn" data-copy="${address}" type="button" title="Adresi Kopyala"><i class="fa-solid fa-copy"></i></button>
      </div></div>`;
  }
  const gif = inlineGifUrl(text);
  if (gif) return html`<img class="chat-gif" src="${gif}" alt="GIF" referrerpolicy="no-referrer" loading="lazy">`;
  return html`<span class="chat-msg-text">${text}</span>`;
}

function reactionBarHtml(msg) {
  const reactions = (Array.isArray(msg.reactions) ? msg.reactions : []).filter((r) => r && r.emoji && Number(r.count) > 0);
  return html`<div class="chat-reactions">
    ${reactions.map((r) => html`<button class="chat-reaction${r.reactedByMe ? ' is-mine' : ''}" data-react="${r.emoji}" type="button" title="Tepkiyi değiştir">${r.emoji} <span>${Number(r.count)}</span></button>`)}
    <span class="chat-reaction-picker">${CHAT_REACTIONS.map((emoji) => html`<button class="chat-reaction-pick" data-react="${emoji}" type="button" title="${emoji + ' tepkisi ver'}">${emoji}</button>`)}</span>
  </div>`;
}

export function chatBubbleHtml(msg, me) {
  const outgoing = sameName(msg.sender, me);
  const receipt = msg.is_read
    ? html`<span class="chat-receipt is-read" title="Görüldü"><i class="fa-solid fa-check-double"></i></span>`
    : html`<span class="chat-receipt" title="Gönderildi"><i class="fa-solid fa-check"></i></span>`;
  return html`<div class="chat-msg ${outgoing ? 'is-out' : 'is-in'}" data-message-id="${msg.id}">
    <div class="chat-bubble">${chatBodyHtml(String(msg.text ?? ''))}
      <div class="chat-meta"><span class="chat-time">${messageTime(msg.time)}</span>${outgoing ? receipt : ''}</div>
    </div>
    ${reactionBarHtml(msg)}
  </div>`;
}

function chatSignature(messages) {
  return JSON.stringify(messages.map((m) => [m.id, !!m.is_read, m.text, m.reactions || []]));
}

async function loadChatMessages(force) {
  const me = socialUser();
  const friend = activeChatFriend;
  if (!me || !friend || document.hidden || !$('chat-drawer')?.classList.contains('active')) return;
  const answer = await callSocial('getMessages', me, friend);
  if (!answer?.success || activeChatFriend !== friend) return;
  const messages = (Array.isArray(answer.messages) ? answer.messages : []).filter((m) => m && typeof m === 'object');
  const signature = chatSignature(messages);
  const list = $('chat-drawer-body');
  if (list && (force === true || signature !== chatState.signature)) {
    const stick = nearBottom(list);
    chatState.signature = signature;
    setHtml(list, messages.length ? messages.map((m) => chatBubbleHtml(m, me))
      : html`<div class="chat-empty">Henüz mesaj yok. Bir merhaba de! 👋</div>`);
    if (stick || chatState.justOpened) list.scrollTop = list.scrollHeight;
  }
  chatState.justOpened = false;
  if (!chatState.reloadedLists) {
    chatState.reloadedLists = true;
    loadFriends(me);
    updatePlayStatsUI();
  }
}

async function onChatMessagesClick(e) {
  const me = socialUser();
  const friend = activeChatFriend;
  const react = e.target.closest('[data-react]');
  if (react && me && friend) {
    const id = Number(react.closest('[data-message-id]')?.dataset.messageId);
    react.disabled = true;
    const answer = await callSocial('reactToMessage', me, friend, id, react.dataset.react);
    react.disabled = false;
    if (answer?.success) loadChatMessages(true);
    else showFriendFeedback(answer?.message || 'Tepki eklenemedi.', true);
    return;
  }
  const join = e.target.closest('[data-join]');
  if (join) {
    joinInvitedServer(join.dataset.join);
    return;
  }
  const copy = e.target.closest('[data-copy]');
  if (copy) {
    await copyTextToClipboard(copy.dataset.copy);
    showToast('Sunucu adresi kopyalandı: ' + copy.dataset.copy);
  }
}

function setFriendTypingSignal(friend, isTyping) {
  const me = socialUser();
  if (me && friend) callSocial('setFriendTyping', me, friend, !!isTyping);
}

// Sends the typing signal only when it changes.
function sendTypingState(isTyping) {
  const next = !!isTyping;
  if (!activeChatFriend || chatState.typing === next) return;
  chatState.typing = next;
  setFriendTypingSignal(activeChatFriend, next);
}

function onChatInput() {
  const input = $('chat-input');
  sendTypingState(!!input?.value);
  clearTimeout(chatState.typingTimer);
  chatState.typingTimer = setTimeout(() => sendTypingState(false), TYPING_STOP_MS);
}

// True when the message was sent; a refusal (a block, for one) is shown and false returned.
async function sendChatText(text) {
  const me = socialUser();
  const friend = activeChatFriend;
  const message = String(text ?? '').trim();
  if (!me || !friend || !message) return false;
  clearTimeout(chatState.typingTimer);
  sendTypingState(false);
  const answer = await callSocial('sendMessage', me, friend, message);
  if (answer?.success) loadChatMessages();
  else showFriendFeedback(answer?.message || 'Mesaj gönderilemedi.', true);
  return !!answer?.success;
}

// The typed text leaves the field only once it is sent, so a refused message can be changed or
// sent again.
async function sendChatMessage() {
  const input = $('chat-input');
  const text = input ? input.value.trim() : '';
  if (!text || chatState.sending) return;
  const friend = activeChatFriend;
  chatState.sending = true;
  const sent = await sendChatText(text);
  chatState.sending = false;
  if (sent && activeChatFriend === friend && input.value.trim() === text) input.value = '';
}

export function bindChat() {
  $('chat-close-btn')?.addEventListener('click', closeChat);
  $('chat-back-btn')?.addEventListener('click', () => {
    closeChat();
    openDrawer('friends-drawer');
  });
  $('chat-invite-btn')?.addEventListener('click', () => { if (activeChatFriend) openSendInviteModal(activeChatFriend); });
  $('chat-drawer-body')?.addEventListener('click', onChatMessagesClick);
  $('chat-send-btn')?.addEventListener('click', sendChatMessage);
  const input = $('chat-input');
  input?.addEventListener('input', onChatInput);
  input?.addEventListener('keydown', (e) => { if (e.key === 'Enter') sendChatMessage(); });
}

// ---- Emoji and GIF picker ----

const gifPicker = { timer: 0, token: 0 };

function gifEndpoint(query) {
  const base = String(ZARNO_CONFIG.gif.apiBase || '').replace(/\/+$/, '');
  const key = encodeURIComponent(String(ZARNO_CONFIG.gif.key || ''));
  return query
    ? base + '/v1/search?q=' + encodeURIComponent(query) + '&key=' + key + '&limit=21'
    : base + '/v1/trending?key=' + key + '&limit=21';
}

function gifResultUrls(json) {
  const results = Array.isArray(json?.results) ? json.results : [];
  return results.map((r) => {
    const media = Array.isArray(r?.media) ? r.media[0] : null;
    return inlineGifUrl(media?.tinygif?.url || media?.gif?.url || '');
  }).filter(Boolean);
}

async function loadGifs(query) {
  const grid = $('emoji-grid');
  if (!grid) return;
  const token = ++gifPicker.token;
  grid.className = 'emoji-grid is-gifs';
  setHtml(grid, html`<div class="emoji-grid__note">GIF'ler yükleniyor...</div>`);
  let urls = null;
  try {
    await zarnoConfigReady;
    const res = await fetch(gifEndpoint(query), { referrerPolicy: 'no-referrer', credentials: 'omit' });
    urls = res.ok ? gifResultUrls(await res.json()) : null;
  } catch (e) {
    urls = null;
  }
  if (token !== gifPicker.token) return;
  if (urls === null) setHtml(grid, html`<div class="emoji-grid__note is-error">Tenor bağlantısı kurulamadı.</div>`);
  else if (!urls.length) setHtml(grid, html`<div class="emoji-grid__note">GIF bulunamadı.</div>`);
  else setHtml(grid, urls.map((url) => html`<button class="gif-tile" data-gif="${url}" type="button"><img src="${url}" alt="GIF" referrerpolicy="no-referrer" loading="lazy"></button>`));
}

function showEmojiCategory(cat) {
  clearTimeout(gifPicker.timer); // a search typed just before must not replace the new category
  document.querySelectorAll('.emoji-cat').forEach((b) => b.classList.toggle('active', b.dataset.cat === cat));
  const search = $('gif-search-input');
  const grid = $('emoji-grid');
  if (search) search.style.display = cat === 'gifs' ? '' : 'none';
  if (!grid) return;
  if (cat === 'gifs') {
    if (search) search.value = '';
    loadGifs('');
    return;
  }
  gifPicker.token += 1;
  grid.className = 'emoji-grid';
  grid.style.setProperty('--emoji-cols', String(EMOJI_PER_ROW));
  setHtml(grid, (EMOJI_SETS[cat] || []).map((emoji) => html`<button class="emoji-btn" data-emoji="${emoji}" type="button">${emoji}</button>`));
}

function closeEmojiPopover() {
  const popover = $('emoji-popover');
  if (popover) popover.style.display = 'none';
}

export function bindEmojiPicker() {
  const popover = $('emoji-popover');
  if (!popover) return;
  $('emoji-toggle-btn')?.addEventListener('click', (e) => {
    e.stopPropagation();
    const open = popover.style.display === 'none';
    popover.style.display = open ? 'flex' : 'none';
    if (open && !$('emoji-grid')?.children.length) showEmojiCategory('smileys');
  });
  $('emoji-close-btn')?.addEventListener('click', closeEmojiPopover);
  document.addEventListener('click', (e) => {
    if (popover.style.display !== 'none' && !popover.contains(e.target) && !e.target.closest('#emoji-toggle-btn')) closeEmojiPopover();
  });
  popover.querySelectorAll('.emoji-cat').forEach((b) => b.addEventListener('click', () => showEmojiCategory(b.dataset.cat)));
  $('emoji-grid')?.addEventListener('click', (e) => {
    const emoji = e.target.closest('[data-emoji]');
    const gif = e.target.closest('[data-gif]');
    const input = $('chat-input');
    if (emoji && input) {
      input.value += emoji.dataset.emoji;
      input.focus();
    } else if (gif) {
      closeEmojiPopover();
      sendChatText(gif.dataset.gif);
    }
  });
  $('gif-search-input')?.addEventListener('input', (e) => {
    clearTimeout(gifPicker.timer);
    const query = e.target.value.trim();
    gifPicker.timer = setTimeout(() => loadGifs(query), GIF_SEARCH_DELAY_MS);
  });
}

// ---- Game invitations ----

export function openSendInviteModal(friend) {
  if (refuseOffline('Çevrimdışı modda oyun daveti gönderilemez.')) return;
  const overlay = $('invite-send-overlay');
  const name = String(friend ?? '').trim();
  if (!overlay || !name) return;
  overlay.dataset.friend = name;
  const sub = $('invite-send-sub');
  if (sub) sub.textContent = name + ' kullanıcısına tek tıkla katıl daveti gönder';
  const host = getNetworkGameHost();
  const current = String(getCurrentPresence().server ?? '').trim();
  const presets = [];
  if (current && !sameName(current, host)) presets.push({ label: 'Bulunduğun Sunucu (' + current + ')', address: current });
  presets.push({ label: 'Zarno Network (' + host + ')', address: host });
  setHtml($('invite-send-presets'), presets.map((p, i) => html`<button class="invite-chip${i === 0 ? ' active' : ''}" data-address="${p.address}" type="button">${p.label}</button>`));
  const address = $('invite-send-address');
  if (address) address.value = presets[0].address;
  overlay.style.display = 'flex';
}

function closeSendInviteModal() {
  const overlay = $('invite-send-overlay');
  if (overlay) overlay.style.display = 'none';
}

async function submitSendInvite() {
  const me = socialUser();
  const friend = $('invite-send-overlay')?.dataset.friend;
  if (!me || !friend) return;
  const address = $('invite-send-address')?.value.trim() || getNetworkGameHost();
  const answer = await runFriendAction(callSocial('inviteFriend', me, friend, address), friend + ' davet edildi.', 'Davet gönderilemedi.');
  if (!answer?.success) return;
  closeSendInviteModal();
  if (activeChatFriend && sameName(activeChatFriend, friend)) loadChatMessages();
}

export function bindSendInviteDialog() {
  $('invite-send-presets')?.addEventListener('click', (e) => {
    const chip = e.target.closest('[data-address]');
    if (!chip) return;
    document.querySelectorAll('.invite-chip').forEach((c) => c.classList.toggle('active', c === chip));
    const address = $('invite-send-address');
    if (address) address.value = chip.dataset.address;
  });
  $('invite-send-btn')?.addEventListener('click', submitSendInvite);
  $('invite-send-cancel-btn')?.addEventListener('click', closeSendInviteModal);
  $('invite-send-close-btn')?.addEventListener('click', closeSendInviteModal);
}

function inviteKey(invite) {
  const id = invite?.id;
  if (id !== undefined && id !== null && String(id) !== '') return { key: String(id), derived: false };
  return { key: String(invite?.fromUsername ?? '') + ':' + String(invite?.serverName ?? ''), derived: true };
}

function readDismissedInvites() {
  const list = readStoredJson('zarno-dismissed-invites', []);
  return Array.isArray(list) ? list.map(String) : [];
}

// A key made from sender and server stays dismissed only while that invitation is pending, so the
// same friend can invite to the same server again later.
function forgetEndedDerivedInvites(invites) {
  const pending = new Set(invites.map((inv) => inviteKey(inv).key));
  const derivedGone = (key) => key.startsWith('derived:') && !pending.has(key.slice('derived:'.length));
  const dismissed = readDismissedInvites();
  const kept = dismissed.filter((key) => !derivedGone(key));
  if (kept.length !== dismissed.length) writeStoredJson('zarno-dismissed-invites', kept);
  for (const key of [...shownInviteIds]) if (derivedGone(key)) shownInviteIds.delete(key);
}

function storedInviteKey(invite) {
  const { key, derived } = inviteKey(invite);
  return derived ? 'derived:' + key : key;
}

function dismissInvite(storedKey, card) {
  const list = readDismissedInvites().filter((k) => k !== storedKey).concat([storedKey]).slice(-DISMISSED_INVITES_KEPT);
  writeStoredJson('zarno-dismissed-invites', list);
  card?.remove();
}

export function inviteToastHtml(invite, storedKey) {
  const sender = String(invite.fromUsername || '').trim() || 'Arkadaşın';
  const server = String(invite.serverName || '').trim() || getNetworkGameHost();
  return html`<div class="game-invite-toast" data-invite-key="${storedKey}" data-sender="${sender}" data-server="${server}">
    <img class="game-invite-toast__avatar" src="${avatarUrl('avatar', sender, 40)}" alt="">
    <div class="game-invite-toast__body">
      <div class="game-invite-toast__title">${sender + ' seni oyuna davet etti!'}</div>
      <div class="game-invite-toast__server"><i class="fa-solid fa-server"></i> ${server}</div>
      <div class="game-invite-toast__actions">
        <button class="accent-btn" data-invite-action="join" type="button">Tek Tıkla Katıl</button>
        <button class="ghost-btn" data-invite-action="chat" type="button">Sohbet</button>
      </div>
    </div>
    <button class="icon-btn game-invite-toast__close" data-invite-action="close" type="button" title="Kapat"><span class="win-btn__glyph">&#215;</span></button>
  </div>`;
}

export function processIncomingGameInvites(invites) {
  const stack = $('game-invite-toast-stack');
  const list = (Array.isArray(invites) ? invites : []).filter((inv) => inv && typeof inv === 'object');
  forgetEndedDerivedInvites(list);
  if (!stack) return;
  const dismissed = new Set(readDismissedInvites());
  for (const invite of list.slice(0, INVITES_SHOWN_AT_ONCE)) {
    const key = storedInviteKey(invite);
    if (dismissed.has(key) || invite.isRead || shownInviteIds.has(key)) continue;
    shownInviteIds.add(key);
    stack.insertAdjacentHTML('beforeend', String(inviteToastHtml(invite, key)));
  }
}

export function onInviteToastClick(e) {
  const button = e.target.closest('[data-invite-action]');
  const card = e.target.closest('.game-invite-toast');
  if (!button || !card) return;
  dismissInvite(card.dataset.inviteKey, card);
  const action = button.dataset.inviteAction;
  if (action === 'join') joinInvitedServer(card.dataset.server);
  else if (action === 'chat') openChat(card.dataset.sender, 'online', '');
}
