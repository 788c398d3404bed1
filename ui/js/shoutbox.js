// Shoutbox, and clearing the social state.

import {
  bindChat, bindEmojiPicker, bindSendInviteDialog, messageTime, nearBottom, onInviteToastClick,
} from './chat.js';
import { $, avatarUrl, getStoredSession, html, isOfflineSession, sameName, setHtml, showToast } from './core.js';
import {
  bindAddFriendDialog, bindFriendsDrawer, bindHomeFriendsCard, callSocial, chatState, closeAddFriendModal,
  homeFriendsCard, loadFriends, refuseOffline, renderHomeFriendsCard, resetFriendsState, SHOUTBOX_BACKGROUND_MS,
  SHOUTBOX_OPEN_MS, shoutboxState, shownInviteIds, socialUser, stopFriendLoops,
} from './friends.js';
import { syncProfileAccess } from './profile.js';
import { closeDrawer, openDrawer } from './shell.js';

// ---- Shoutbox ----

export function shoutboxFields(m) {
  return {
    id: m.id,
    user: String(m.username ?? m.sender ?? ''),
    text: String(m.message ?? m.text ?? ''),
    time: m.created_at ?? m.time ?? '',
  };
}

export function shoutboxRowHtml(m, me) {
  const mine = !!me && sameName(m.user, me);
  return html`<div class="shoutbox-msg${mine ? ' is-me' : ''}">
    ${mine ? '' : html`<img class="shoutbox-msg__avatar" src="${avatarUrl('avatar', m.user || 'MHF_Steve', 32)}" alt="" loading="lazy" data-fallback="${avatarUrl('avatar', 'MHF_Steve', 32)}">`}
    <div class="shoutbox-msg__body">
      <div class="shoutbox-msg__head"><span class="shoutbox-msg__author">${m.user}</span><span class="shoutbox-msg__time">${messageTime(m.time)}</span></div>
      <div class="shoutbox-msg-text">${m.text}</div>
    </div>
  </div>`;
}

async function loadShoutboxMessages() {
  if (isOfflineSession()) return;
  const answer = await callSocial('getShoutboxMessages');
  if (!answer || !Array.isArray(answer.messages)) return;
  const messages = answer.messages.filter((m) => m && typeof m === 'object').map(shoutboxFields);
  const empty = $('shoutbox-empty');
  if (empty) empty.style.display = messages.length ? 'none' : '';
  $('shoutbox-drawer-body')?.classList.toggle('is-empty', !messages.length);
  const lines = messages.map((m) => m.id + '|' + m.user + '|' + m.text + '|' + m.time);
  const signature = lines.join('\n');
  if (signature === shoutboxState.signature) return;
  const list = $('shoutbox-drawer-body');
  if (!list) return;
  const seen = shoutboxState.lines;
  const stick = nearBottom(list) || seen.size === 0;
  shoutboxState.signature = signature;
  shoutboxState.lines = new Set(lines);
  const me = getStoredSession()?.username;
  setHtml(list, messages.map((m) => shoutboxRowHtml(m, me)));
  if (stick) list.scrollTop = list.scrollHeight;
  // The server sends only the newest messages, so a full room never gets longer: new messages are
  // the ones not seen before.
  if (seen.size) addToShoutboxBadge(lines.filter((line) => !seen.has(line)).length);
}

// Counts unseen messages on the rail while the drawer is closed.
function addToShoutboxBadge(newMessages) {
  const badge = $('shoutbox-badge');
  if (!badge || newMessages <= 0 || $('shoutbox-drawer')?.classList.contains('active')) return;
  const shown = badge.style.display === 'none' ? 0 : Number(badge.textContent) || 0;
  badge.textContent = String(shown + newMessages);
  badge.style.display = '';
}

export function stopShoutboxOpenPoll() {
  clearInterval(shoutboxState.openTimer);
  shoutboxState.openTimer = 0;
}

export function toggleShoutbox() {
  if (refuseOffline('Küresel sohbet çevrimdışı modda kullanılamaz!')) return;
  const drawer = $('shoutbox-drawer');
  if (!drawer) return;
  if (drawer.classList.contains('active')) {
    closeDrawer('shoutbox-drawer');
    stopShoutboxOpenPoll();
    return;
  }
  const badge = $('shoutbox-badge');
  if (badge) badge.style.display = 'none';
  openDrawer('shoutbox-drawer');
  loadShoutboxMessages();
  stopShoutboxOpenPoll();
  shoutboxState.openTimer = setInterval(() => {
    if (!$('shoutbox-drawer')?.classList.contains('active')) return stopShoutboxOpenPoll();
    if (!document.hidden) loadShoutboxMessages();
    return undefined;
  }, SHOUTBOX_OPEN_MS);
}

async function sendShoutbox() {
  const input = $('shoutbox-input');
  const text = input ? input.value.trim() : '';
  if (!text) return;
  const session = getStoredSession();
  if (!session?.username) {
    showToast('Lütfen önce giriş yapın!', 'error');
    return;
  }
  input.value = '';
  try {
    const answer = await window.electronAPI.sendShoutboxMessage(session.username, text);
    if (answer?.success) loadShoutboxMessages();
    else showToast('Hata: ' + (answer?.message || 'Bilinmeyen hata'), 'error');
  } catch (e) {
    showToast('Bağlantı hatası!', 'error');
  }
}

function bindShoutbox() {
  $('shoutbox-toggle-btn')?.addEventListener('click', toggleShoutbox);
  $('shoutbox-send-btn')?.addEventListener('click', sendShoutbox);
  $('shoutbox-input')?.addEventListener('keydown', (e) => { if (e.key === 'Enter') sendShoutbox(); });
  setInterval(() => { if (!document.hidden && !isOfflineSession()) loadShoutboxMessages(); }, SHOUTBOX_BACKGROUND_MS);
}

// ---- Clearing ----

export function clearSocialStateOnOffline() {
  stopFriendLoops();
  // The invitations were the signed-out user's too; cards left on screen would still join or chat.
  resetFriendsState();
  clearTimeout(chatState.typingTimer);
  chatState.friend = null;
  chatState.signature = null;
  shownInviteIds.clear();
  setHtml($('game-invite-toast-stack'), '');
  closeDrawer('friends-drawer');
  closeDrawer('chat-drawer');
  closeAddFriendModal();
  const badge = $('friends-badge');
  if (badge) {
    badge.textContent = '0';
    badge.style.display = 'none';
  }
  ['online-friends-list', 'offline-friends-list', 'friend-requests-list', 'blocked-users-list', 'chat-drawer-body'].forEach((id) => setHtml($(id), ''));
  homeFriendsCard.friends = [];
  homeFriendsCard.requests = [];
  renderHomeFriendsCard(null, [], []);
  syncProfileAccess(false);
}

export function initSocial() {
  bindFriendsDrawer();
  bindAddFriendDialog();
  bindHomeFriendsCard();
  bindChat();
  bindEmojiPicker();
  bindSendInviteDialog();
  $('game-invite-toast-stack')?.addEventListener('click', onInviteToastClick);
  bindShoutbox();
  const user = socialUser();
  if (user) loadFriends(user);
  else renderHomeFriendsCard(null, [], []);
}
