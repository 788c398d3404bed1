// Friends, chat and presence: lists and badges, requests, blocking, chat, typing, invitations, the
// shoutbox, the GIF picker, the polls pausing while hidden, and hostile names and messages staying inert.
'use strict';

const test = require('node:test');
const { describe, it } = test;
const assert = require('node:assert/strict');
const { pageRunner, waitFor, loadJsonFixture, HOLD, NETWORK, FIXED_TIME } = require('./support/harness');

const ME = 'Deniz';
const ONLINE = { 'zarno-eula-accepted': 'true', 'zarno-session': { username: ME, token: 'tok-1', credits: '10', isOffline: false } };
const HOSTILE = loadJsonFixture('hostile-strings.json');
const ago = (seconds) => new Date(FIXED_TIME.getTime() - seconds * 1000).toISOString();
const OK = { success: true };

const withPage = pageRunner(test, { prepare: (options) => Object.assign({ storage: ONLINE }, options) });

const friendsAnswer = (friends, extra = {}) => Object.assign({ success: true, friends, requests: [], pendingInvites: [] }, extra);
const argsOf = (s, channel) => s.host.invokes(channel).map((m) => (m.args.length === 1 ? m.args[0] : m.args));
const count = (s, channel) => s.host.invokes(channel).length;
const text = (s, selector) => s.page.textContent(selector).then((t) => t.trim());
const texts = (s, selector) => s.page.$$eval(selector, (els) => els.map((e) => e.textContent.trim()));
const setHidden = (s, hidden) => s.page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);
const feedback = (s) => waitFor(() => s.page.$eval('.friend-action-feedback', (e) => ({ text: e.textContent, error: e.classList.contains('is-error') })).catch(() => null), 'feedback');

async function openFriendsDrawer(s) {
  const before = count(s, 'get-blocked-users');
  await s.page.click('#friends-toggle-btn');
  await waitFor(() => count(s, 'get-blocked-users') > before, 'friends loaded');
  await s.page.evaluate('0');
}

async function confirmDialog(s) {
  await waitFor(() => s.page.isVisible('#confirm-overlay'), 'confirmation');
  const shown = { title: await text(s, '#confirm-title'), text: await text(s, '#confirm-text') };
  await s.page.click('#confirm-ok-btn');
  return shown;
}

describe('friends drawer', () => {
  const FRIENDS = [
    { username: 'Zeynep', status: 'offline', lastSeen: ago(20) },
    { username: 'Şule', status: 'online', role: 'VIP', unreadCount: 2, activity: 'server', serverName: 'Survival' },
    { username: 'ali', status: 'away', activity: 'menu' },
    { username: 'Ceren', status: 'online', activity: 'game', unreadCount: 1 },
    { username: 'Ilgaz', status: 'online', activity: 'server' },
    { username: 'Can', status: 'offline', lastSeen: ago(90) },
    { username: 'Oya', status: 'offline', lastSeen: ago(5 * 3600) },
    { username: 'Ümit', status: 'offline', lastSeen: ago(3 * 86400) },
    { username: 'Berk', status: 'offline', lastSeen: ago(10 * 86400) },
    { username: 'Emre', status: 'offline' },
  ];
  const REQUESTS = [{ id: 7, fromUsername: 'Mert' }, { id: 8, fromUsername: 'Nil' }];

  it('sorts in Turkish order, shows the activity lines and counts, and badges requests plus unread messages', async () => {
    await withPage({ answers: { 'get-friends': friendsAnswer(FRIENDS, { requests: REQUESTS }), 'get-blocked-users': { success: true, blockedUsers: ['Troll'] } } }, async (s) => {
      assert.equal(await text(s, '#friends-badge'), '5');
      assert.equal(await s.page.isVisible('#friends-badge'), true);
      await openFriendsDrawer(s);
      assert.deepEqual(await texts(s, '#online-friends-list .friend-name'), ['ali', 'Ceren', 'Ilgaz', 'Şule']);
      assert.deepEqual(await texts(s, '#online-friends-list .friend-activity'), ['Ana Menü', 'Oyunda', 'Sunucuda', 'Survival']);
      assert.deepEqual(await texts(s, '#offline-friends-list .friend-name'), ['Berk', 'Can', 'Emre', 'Oya', 'Ümit', 'Zeynep']);
      assert.deepEqual(await texts(s, '#offline-friends-list .friend-activity'), [
        '24 Tem', '1 dakika önce çevrimiçiydi', 'Uzun süredir çevrimdışı', '5 saat önce çevrimiçiydi', '3 gün önce çevrimiçiydi', 'Az önce çevrimiçiydi']);
      const counts = await s.page.evaluate(() => ['online-count', 'offline-count', 'requests-tab-count', 'tab-requests-count', 'friends-total-count-tab', 'tab-blocked-count', 'blocked-tab-count']
        .map((id) => document.getElementById(id).textContent));
      assert.deepEqual(counts, ['4', '6', '2', '2', '10', '1', '1']);
      // Away friends get the amber dot; offline friends have no invite button.
      assert.equal(await s.page.$eval('.friend-item[data-friend="ali"] .friend-status-dot', (e) => e.style.background), 'rgb(245, 158, 11)');
      assert.equal(await s.page.$$eval('#offline-friends-list [data-action="invite"]', (b) => b.length), 0);
    });
  });

  it('words the last-seen time by its age', async () => {
    await withPage({}, async (s) => {
      const lines = await s.page.evaluate(() => [59, 61, 3599, 3600, 86399, 86400, 7 * 86400 - 1, 7 * 86400]
        .map((seconds) => zarno.formatLastSeen(new Date(Date.now() - seconds * 1000).toISOString())).concat([zarno.formatLastSeen(null), zarno.formatLastSeen('dün')]));
      assert.deepEqual(lines, ['Az önce çevrimiçiydi', '1 dakika önce çevrimiçiydi', '59 dakika önce çevrimiçiydi', '1 saat önce çevrimiçiydi',
        '23 saat önce çevrimiçiydi', '1 gün önce çevrimiçiydi', '6 gün önce çevrimiçiydi', '27 Tem', 'Uzun süredir çevrimdışı', 'Uzun süredir çevrimdışı']);
    });
  });

  it('shows role badges on friend and request rows and in the header of the chat opened from a row', async () => {
    const answers = {
      'get-friends': friendsAnswer([{ username: 'Şule', status: 'online', role: 'admin' }], { requests: [{ id: 7, fromUsername: 'Mert', role: 'mod' }] }),
      'get-messages': { success: true, messages: [] },
    };
    await withPage({ answers }, async (s) => {
      await openFriendsDrawer(s);
      assert.equal(await text(s, '.friend-item[data-friend="Şule"] .role-badge'), 'Admin');
      assert.equal(await text(s, '.friend-request[data-friend="Mert"] .role-badge'), 'Moderator');
      await s.page.click('.friend-item[data-friend="Şule"] .friend-name');
      await waitFor(() => s.page.isVisible('#chat-drawer.active'), 'chat');
      assert.equal(await text(s, '#chat-friend-role .role-badge'), 'Admin');
    });
  });

  it('keeps the request rows it shows while the drawer, opened again, waits for their new answer', async () => {
    await withPage({ answers: { 'get-friends': friendsAnswer([], { requests: REQUESTS }) } }, async (s) => {
      await waitFor(async () => (await texts(s, '#friend-requests-list .friend-name')).length === 2, 'first requests');
      await s.page.evaluate(() => document.querySelectorAll('#friend-requests-list .friend-request').forEach((row) => { row.dataset.seen = '1'; }));
      s.host.answers['get-friends'] = HOLD;
      await s.page.click('#friends-toggle-btn');
      await waitFor(() => s.host.held.size > 0, 'the held reload');
      await s.page.click('.friends-tab[data-tab="requests"]');
      assert.deepEqual(await texts(s, '#friend-requests-list .friend-request[data-seen="1"]:visible .friend-name'), ['Mert', 'Nil']);
      for (const id of [...s.host.held.keys()]) await s.host.resolve(id, friendsAnswer([], { requests: [REQUESTS[1], { id: 9, fromUsername: 'Oya' }] }));
      await waitFor(async () => (await texts(s, '#friend-requests-list .friend-name')).join() === 'Nil,Oya', 'new requests');
    });
  });

  it('searches with Turkish lower-casing, hides sections without matches and switches tabs', async () => {
    await withPage({ answers: { 'get-friends': friendsAnswer(FRIENDS, { requests: REQUESTS }) } }, async (s) => {
      await openFriendsDrawer(s);
      await s.page.fill('#friends-search-input', 'ılg');
      assert.deepEqual(await texts(s, '.friend-item:visible .friend-name'), ['Ilgaz']);
      assert.equal(await s.page.isVisible('#friends-section-offline'), false);
      await s.page.fill('#friends-search-input', '');
      await s.page.click('.friends-tab[data-tab="blocked"]');
      assert.equal(await text(s, '#blocked-users-list'), 'Engellenmiş kullanıcı bulunmuyor.');
      assert.equal(await s.page.isVisible('#friends-section-online'), false);
      await s.page.click('.friends-tab[data-tab="requests"]');
      assert.deepEqual(await texts(s, '#friend-requests-list .friend-name'), ['Mert', 'Nil']);
    });
  });

  it('keeps the dragged order for the signed-in user', async () => {
    await withPage({ answers: { 'get-friends': friendsAnswer(FRIENDS) } }, async (s) => {
      await openFriendsDrawer(s);
      await s.page.evaluate(() => {
        const row = (name) => document.querySelector('#online-friends-list .friend-item[data-friend="' + name + '"]');
        const fire = (el, type, clientY) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, clientY }));
        fire(row('Şule'), 'dragstart', 0);
        fire(row('ali'), 'dragover', row('ali').getBoundingClientRect().top + 2);
        fire(row('Şule'), 'drop', 0);
        fire(row('Şule'), 'dragend', 0);
      });
      assert.deepEqual(await texts(s, '#online-friends-list .friend-name'), ['Şule', 'ali', 'Ceren', 'Ilgaz']);
      const stored = await s.page.evaluate(() => JSON.parse(localStorage.getItem('zarno-friend-order:deniz')));
      assert.deepEqual(stored.slice(0, 4), ['Şule', 'ali', 'Ceren', 'Ilgaz']);
      await s.page.evaluate(() => zarno.loadFriends('Deniz'));
      await waitFor(async () => (await texts(s, '#online-friends-list .friend-name'))[0] === 'Şule', 'stored order');
    });
  });

  it('answers requests, blocks and unblocks with the confirmations and feedback', async () => {
    const answers = {
      'get-friends': friendsAnswer([{ username: 'Ceren', status: 'online' }], { requests: REQUESTS }),
      'get-blocked-users': { success: true, blockedUsers: ['Troll'] },
      'respond-friend-request': (req) => (req.action === 'accept' ? OK : { success: false }),
      'block-friend': OK,
      'remove-friend': OK,
    };
    await withPage({ answers }, async (s) => {
      await openFriendsDrawer(s);
      await s.page.click('.friends-tab[data-tab="requests"]');
      let loads = count(s, 'get-friends');
      await s.page.click('.friend-request[data-friend="Mert"] [data-respond="accept"]');
      assert.deepEqual(await feedback(s), { text: 'Arkadaşlık isteği kabul edildi.', error: false });
      assert.deepEqual(argsOf(s, 'respond-friend-request'), [{ username: ME, requestId: 7, action: 'accept' }]);
      await waitFor(() => count(s, 'get-friends') > loads, 'reload after accept');
      await s.page.click('.friend-request[data-friend="Nil"] [data-respond="reject"]');
      await waitFor(async () => (await feedback(s)).error, 'reject failure');
      assert.equal((await feedback(s)).text, 'Arkadaşlık isteği reddedildi.');
      await s.tick(2800);
      assert.equal(await s.page.$('.friend-action-feedback'), null);

      await s.page.click('.friends-tab[data-tab="online"]');
      await s.page.hover('.friend-item[data-friend="Ceren"]');
      await s.page.click('.friend-item[data-friend="Ceren"] [data-action="block"]');
      assert.deepEqual(await confirmDialog(s), { title: 'KULLANICIYI ENGELLE', text: 'Ceren adlı kullanıcıyı engellemek istediğinize emin misiniz?' });
      assert.deepEqual(await feedback(s), { text: 'Kullanıcı engellendi.', error: false });
      assert.deepEqual(argsOf(s, 'block-friend'), [{ username: ME, friendUsername: 'Ceren' }]);

      await s.page.click('.friends-tab[data-tab="blocked"]');
      loads = count(s, 'get-friends');
      await s.page.click('.friend-blocked[data-friend="Troll"] [data-unblock]');
      assert.deepEqual(await confirmDialog(s), { title: 'ENGELİ KALDIR', text: 'Troll adlı kullanıcının engelini kaldırmak istediğinize emin misiniz?' });
      await waitFor(async () => (await feedback(s)).text === 'Engel kaldırıldı.', 'unblock feedback');
      assert.deepEqual(argsOf(s, 'remove-friend'), [{ username: ME, friendUsername: 'Troll' }]);
      await waitFor(() => count(s, 'get-friends') > loads, 'reload after unblock');
    });
  });

  it('stores the custom status (25 characters) and the presence pill, and pings with them', async () => {
    await withPage({ answers: { 'get-friends': friendsAnswer([]) } }, async (s) => {
      await openFriendsDrawer(s);
      await s.page.fill('#my-custom-status-input', '  Kale kuşatmasındayım, sonra yazarım  ');
      await s.page.press('#my-custom-status-input', 'Tab');
      await waitFor(() => s.host.invokes('presence-ping').length >= 2, 'ping');
      assert.equal(await s.page.evaluate(() => localStorage.getItem('zarno-custom-status')), 'Kale kuşatmasındayım, son');
      await s.page.click('[data-presence-status="away"]');
      await waitFor(() => argsOf(s, 'presence-ping').some((p) => p.status === 'away'), 'away ping');
      assert.deepEqual(argsOf(s, 'presence-ping').at(-1), { username: ME, status: 'away', activity: 'menu', serverName: 'Kale kuşatmasındayım, son' });
      assert.equal(await s.page.getAttribute('[data-presence-status="away"]', 'class'), 'presence-pill active');
    });
  });

  it('reports blocking and unblocking with their own texts on success and the answer\'s message on failure', async () => {
    const cases = [
      { tab: 'online', button: '.friend-item[data-friend="Ceren"] [data-action="block"]', answer: { success: true, message: 'OK' }, shown: { text: 'Kullanıcı engellendi.', error: false }, reloads: true },
      { tab: 'online', button: '.friend-item[data-friend="Ceren"] [data-action="block"]', answer: { success: false, message: 'Zaten engelli.' }, shown: { text: 'Zaten engelli.', error: true }, reloads: false },
      { tab: 'blocked', button: '.friend-blocked[data-friend="Troll"] [data-unblock]', answer: { success: true, message: 'OK' }, shown: { text: 'Engel kaldırıldı.', error: false }, reloads: true },
      { tab: 'blocked', button: '.friend-blocked[data-friend="Troll"] [data-unblock]', answer: { success: false }, shown: { text: 'Engel kaldırılamadı.', error: true }, reloads: false },
    ];
    let answer = null;
    const answers = {
      'get-friends': friendsAnswer([{ username: 'Ceren', status: 'online' }]),
      'get-blocked-users': { success: true, blockedUsers: ['Troll'] },
      'block-friend': () => answer,
      'remove-friend': () => answer,
    };
    await withPage({ answers }, async (s) => {
      await openFriendsDrawer(s);
      for (const c of cases) {
        answer = c.answer;
        await s.page.click('.friends-tab[data-tab="' + c.tab + '"]');
        await s.page.hover(c.button);
        const loads = count(s, 'get-friends');
        const calls = s.host.messages.length;
        await s.page.click(c.button);
        await confirmDialog(s);
        await waitFor(async () => (await feedback(s)).text === c.shown.text, c.shown.text);
        assert.deepEqual(await feedback(s), c.shown);
        await waitFor(() => s.host.messages.length > calls, 'answer');
        await s.page.evaluate('0');
        assert.equal(count(s, 'get-friends') > loads, c.reloads, c.shown.text);
        await s.tick(2800);
      }
    });
  });

  it('cuts the custom status at 25 characters, never inside an emoji', async () => {
    const cases = [
      ['a'.repeat(24) + '🎮🎮', 'a'.repeat(24) + '🎮'],
      ['   ', ''],
    ];
    await withPage({ answers: { 'get-friends': friendsAnswer([]) } }, async (s) => {
      await openFriendsDrawer(s);
      for (const [typed, stored] of cases) {
        await s.page.fill('#my-custom-status-input', typed);
        await s.page.press('#my-custom-status-input', 'Tab');
        assert.equal(await s.page.evaluate(() => localStorage.getItem('zarno-custom-status')), stored, typed);
        assert.equal(await s.page.inputValue('#my-custom-status-input'), stored);
      }
    });
  });
});

describe('home friends card', () => {
  it('lists friends with their dots, offers a quick add for an unknown name and answers requests', async () => {
    const answers = {
      'get-friends': friendsAnswer([
        { username: 'Ceren', status: 'in-game' }, { username: 'ali', status: 'away' }, { username: 'Oya', status: 'offline' },
      ], { requests: [{ id: 4, from: 'Mert' }], pendingInvites: [{ id: 1, fromUsername: 'Ceren', serverName: 'survival.example', isRead: true }] }),
      'add-friend': OK,
    };
    await withPage({ answers }, async (s) => {
      assert.equal(await text(s, '#home-friends-online-count'), '2');
      assert.deepEqual(await s.page.$$eval('#home-friends-card-body .home-friend-dot', (d) => d.map((e) => e.className.split(' ')[1])), ['is-playing', 'is-idle', 'is-offline']);
      assert.equal(await text(s, '.home-friend-row[data-friend="Ceren"] .home-friend-join'), 'Katıl');
      await s.page.fill('#home-friends-search', 'Kuzey');
      assert.match(await text(s, '#home-friends-card-body'), /Listede eşleşen oyuncu yok\./);
      await s.page.press('#home-friends-search', 'Enter');
      assert.deepEqual(await feedback(s), { text: 'Kuzey için istek gönderildi.', error: false });
      assert.deepEqual(argsOf(s, 'add-friend'), [{ username: ME, friendUsername: 'Kuzey' }]);
      assert.equal(await s.page.inputValue('#home-friends-search'), '');
      await s.page.click('#home-friends-tab-reqs');
      assert.match(await text(s, '#home-friends-card-body'), /Mert\s*Arkadaşlık isteği/);
    });
  });
});

describe('chat', () => {
  const MESSAGES = [
    { id: 1, sender: 'Şule', text: 'Selam!', time: '2026-08-03T08:40:00Z', is_read: true, reactions: [{ emoji: '👍', count: 2, reactedByMe: true }] },
    { id: 2, sender: 'deniz', text: 'Görüldü mü?', time: '2026-08-03T08:41:00Z', is_read: true, reactions: [] },
    { id: 3, sender: 'Deniz', text: 'Gönderildi', time: '2026-08-03T08:42:00Z', is_read: false, reactions: [] },
    { id: 4, sender: 'Şule', text: '[INVITE:]', time: '2026-08-03T08:43:00Z', is_read: true, reactions: [] },
  ];

  async function openChatWith(s, name) {
    await s.page.evaluate((n) => zarno.openChat(n, 'online', ''), name);
    await waitFor(() => s.page.$('#chat-drawer-body .chat-msg, #chat-drawer-body .chat-empty'), 'messages');
  }

  it('shows bubbles with read receipts, reactions and invitation cards, and rebuilds only on change', async () => {
    let messages = MESSAGES;
    const answers = {
      'get-friends': friendsAnswer([{ username: 'Şule', status: 'online', serverName: 'Skyblock' }]),
      'get-messages': () => ({ success: true, messages, isTyping: true }),
      'react-to-message': (req) => (req.emoji === '🎉' ? { success: false } : OK),
    };
    await withPage({ answers }, async (s) => {
      await openChatWith(s, 'Şule');
      assert.equal(await text(s, '#chat-friend-sub'), 'Skyblock');
      assert.deepEqual(await s.page.$$eval('.chat-msg', (m) => m.map((e) => e.className)), ['chat-msg is-in', 'chat-msg is-out', 'chat-msg is-out', 'chat-msg is-in']);
      assert.deepEqual(await s.page.$$eval('.chat-receipt', (r) => r.map((e) => e.title)), ['Görüldü', 'Gönderildi']);
      assert.equal(await text(s, '.chat-msg[data-message-id="1"] .chat-time'), '11:40');
      assert.equal(await text(s, '.chat-reaction.is-mine'), '👍 2');
      // Without a server the card invites to the network's game host.
      assert.equal(await text(s, '.chat-invite-card__text'), NETWORK.ZARNO_GAME_HOST + ' sunucusuna katıl');
      assert.equal(await s.page.getAttribute('.chat-invite-card [data-join]', 'data-join'), NETWORK.ZARNO_GAME_HOST);
      assert.equal(await s.page.$('.chat-typing'), null);
      // Opening the chat reloads the friends list once (unread counts change).
      await waitFor(() => count(s, 'get-friends') >= 2, 'friends reload');

      await s.page.evaluate(() => { document.querySelector('.chat-msg').dataset.kept = '1'; });
      await s.tick(1800);
      await waitFor(() => count(s, 'get-messages') >= 2, 'poll');
      assert.equal(await s.page.getAttribute('.chat-msg', 'data-kept'), '1');

      const loads = count(s, 'get-messages');
      await s.page.hover('.chat-msg[data-message-id="4"] .chat-bubble');
      await s.page.click('.chat-msg[data-message-id="4"] .chat-reaction-pick[title="😮 tepkisi ver"]');
      await waitFor(() => count(s, 'get-messages') > loads, 'reload after reaction');
      assert.deepEqual(argsOf(s, 'react-to-message'), [{ username: ME, friendUsername: 'Şule', messageId: 4, emoji: '😮' }]);
      messages = MESSAGES.map((m) => (m.id === 4 ? Object.assign({}, m, { reactions: [{ emoji: '😮', count: 1, reactedByMe: true }] }) : m));
      await s.tick(1800);
      await waitFor(async () => (await s.page.getAttribute('.chat-msg', 'data-kept')) === null, 'rebuilt');

      await s.page.hover('.chat-msg[data-message-id="1"] .chat-bubble');
      await s.page.click('.chat-msg[data-message-id="1"] .chat-reaction-pick[title="🎉 tepkisi ver"]');
      assert.deepEqual(await feedback(s), { text: 'Tepki eklenemedi.', error: true });
    });
  });

  it('turns invitation messages into join cards for the normalised address', async () => {
    const host = NETWORK.ZARNO_GAME_HOST;
    const cases = [
      { text: '[INVITE:zarno]', card: 'zarno sunucusuna katıl', join: host },
      { text: '[INVITE:Zarno Network]', card: 'Zarno Network sunucusuna katıl', join: host },
      { text: '[INVITE:kale.example:25570]', card: 'kale.example:25570 sunucusuna katıl', join: 'kale.example:25570' },
      { text: '[INVITE:kale.example] gel', card: null, join: null },
    ];
    const messages = cases.map((c, i) => ({ id: i + 1, sender: 'Şule', text: c.text, time: '2026-08-03T08:40:00Z', is_read: true, reactions: [] }));
    await withPage({ answers: { 'get-messages': { success: true, messages } } }, async (s) => {
      await openChatWith(s, 'Şule');
      for (const [i, c] of cases.entries()) {
        const bubble = '.chat-msg[data-message-id="' + (i + 1) + '"]';
        const shown = await s.page.$eval(bubble, (m) => ({
          card: m.querySelector('.chat-invite-card__text')?.textContent ?? null,
          join: m.querySelector('[data-join]')?.dataset.join ?? null,
          copy: m.querySelector('[data-copy]')?.dataset.copy ?? null,
        }));
        assert.deepEqual(shown, { card: c.card, join: c.join, copy: c.join }, c.text);
      }
      await s.page.click('.chat-msg[data-message-id="1"] [data-copy]');
      await waitFor(async () => (await text(s, '.custom-toast__text')) === 'Sunucu adresi kopyalandı: ' + host, 'copy toast');
    });
  });

  it('drops a GIF search typed just before switching to an emoji category', async () => {
    const routes = [
      { match: /\/v1\/trending\?/, json: { results: [] } },
      { match: /\/v1\/search\?/, json: { results: [{ media: [{ tinygif: { url: 'https://media.tenor.com/a.gif' } }] }] } },
      { match: /^https:\/\/media\.tenor\.com\//, file: 'avatar.png' },
    ];
    await withPage({ answers: { 'get-messages': { success: true, messages: [] } }, routes }, async (s) => {
      await s.page.evaluate(() => zarno.openChat('Şule', 'online', ''));
      await s.page.click('#emoji-toggle-btn');
      await s.page.click('.emoji-cat[data-cat="gifs"]');
      await waitFor(async () => (await text(s, '#emoji-grid')) === 'GIF bulunamadı.', 'trending');
      await s.page.fill('#gif-search-input', 'kedi');
      await s.page.click('.emoji-cat[data-cat="animals"]');
      await s.tick(500);
      assert.equal(await s.page.getAttribute('#emoji-grid', 'class'), 'emoji-grid');
      assert.ok(await s.page.$('#emoji-grid .emoji-btn[data-emoji="🐱"]'));
    });
  });

  it('sends typing true once and false once while typing and emptying, then sends on Enter', async () => {
    await withPage({ answers: { 'get-messages': { success: true, messages: [] }, 'send-message': OK } }, async (s) => {
      await openChatWith(s, 'Şule');
      await s.page.type('#chat-input', 'merhaba');
      for (let i = 0; i < 7; i += 1) await s.page.press('#chat-input', 'Backspace');
      await s.page.evaluate('0');
      assert.deepEqual(argsOf(s, 'set-friend-typing').map((a) => a.isTyping), [true, false]);
      await s.tick(1800);
      assert.equal(count(s, 'set-friend-typing'), 2);

      await s.page.type('#chat-input', '  selam  ');
      await s.page.press('#chat-input', 'Enter');
      await waitFor(() => count(s, 'send-message') === 1, 'send');
      assert.deepEqual(argsOf(s, 'send-message'), [{ username: ME, friendUsername: 'Şule', text: 'selam' }]);
      assert.deepEqual(argsOf(s, 'set-friend-typing').map((a) => a.isTyping), [true, false, true, false]);
      await waitFor(async () => (await s.page.inputValue('#chat-input')) === '', 'the field emptied once sent');

      await s.page.click('#chat-close-btn');
      await s.tick(1800 * 3);
      const polls = count(s, 'get-messages');
      await s.tick(1800 * 3);
      assert.equal(count(s, 'get-messages'), polls);
    });
  });

  it('keeps a refused message in the field with the refusal shown, and sends it once allowed', async () => {
    let answer = { success: false, message: 'Bu kullanıcıya mesaj gönderemezsiniz.' };
    await withPage({ answers: { 'get-messages': { success: true, messages: [] }, 'send-message': () => answer } }, async (s) => {
      await openChatWith(s, 'Şule');
      await s.page.fill('#chat-input', 'engelli misin?');
      await s.page.press('#chat-input', 'Enter');
      assert.deepEqual(await feedback(s), { text: 'Bu kullanıcıya mesaj gönderemezsiniz.', error: true });
      assert.equal(await s.page.inputValue('#chat-input'), 'engelli misin?');

      answer = OK;
      await s.page.click('#chat-send-btn');
      await waitFor(() => count(s, 'send-message') === 2, 'second send');
      await waitFor(async () => (await s.page.inputValue('#chat-input')) === '', 'the field emptied once sent');
      assert.deepEqual(argsOf(s, 'send-message').map((a) => a.text), ['engelli misin?', 'engelli misin?']);
    });
  });

  it('sends the typing stop 1.8 s after the last keystroke', async () => {
    await withPage({ answers: { 'get-messages': { success: true, messages: [] } } }, async (s) => {
      await openChatWith(s, 'Şule');
      await s.page.type('#chat-input', 'sel');
      await s.tick(1000);
      await s.page.type('#chat-input', 'am');
      await s.tick(1799);
      await s.page.evaluate('0');
      assert.deepEqual(argsOf(s, 'set-friend-typing').map((a) => a.isTyping), [true]);
      await s.tick(1);
      await waitFor(() => count(s, 'set-friend-typing') === 2, 'typing stop');
      assert.deepEqual(argsOf(s, 'set-friend-typing')[1], { username: ME, friendUsername: 'Şule', isTyping: false });
    });
  });

  it('shows GIFs only for https addresses on the GIF hosts, with no referrer', async () => {
    const gifs = [
      'https://media.tenor.com/abc/tenor.gif',
      'http://media.tenor.com/abc/tenor.gif',
      'https://evil.example/kedi.gif',
      'https://tenor.com.evil.example/x.gif',
      'javascript:alert(1)//tenor.com/x.gif',
    ];
    const messages = gifs.map((t, i) => ({ id: i + 1, sender: 'Şule', text: t, time: '2026-08-03T08:40:00Z', is_read: true, reactions: [] }));
    await withPage({ answers: { 'get-messages': { success: true, messages } }, routes: [{ match: /^https:\/\/media\.tenor\.com\//, file: 'avatar.png' }] }, async (s) => {
      await openChatWith(s, 'Şule');
      const images = await s.page.$$eval('.chat-gif', (i) => i.map((e) => [e.getAttribute('src'), e.getAttribute('referrerpolicy')]));
      assert.deepEqual(images, [[gifs[0], 'no-referrer']]);
      assert.deepEqual(await texts(s, '.chat-msg-text'), gifs.slice(1));
    });
  });

  it('picks emoji and searches, shows and sends GIFs from the configured service', async () => {
    const base = NETWORK.ZARNO_GIF_API_BASE;
    const result = (url) => ({ media: [{ tinygif: { url } }] });
    const routes = [
      { match: /\/v1\/trending\?key=QOWMTHPAXBYN&limit=21$/, json: { results: [result('https://media.tenor.com/a.gif'), result('https://evil.example/b.gif')] } },
      { match: /\/v1\/search\?q=yok&key=QOWMTHPAXBYN&limit=21$/, json: { results: [] } },
      { match: /\/v1\/search\?q=kedi%20dans&key=QOWMTHPAXBYN&limit=21$/, json: { results: [{ media: [{ gif: { url: 'https://media.tenor.com/c.gif' } }] }] } },
      { match: /\/v1\/search\?q=hata/, status: 500, body: 'no' },
      { match: /^https:\/\/media\.tenor\.com\//, file: 'avatar.png' },
    ];
    await withPage({ answers: { 'get-messages': { success: true, messages: [] }, 'send-message': OK }, routes }, async (s) => {
      assert.match(base, /^https:\/\//);
      await s.page.evaluate(() => zarno.openChat('Şule', 'online', ''));
      await s.page.click('#emoji-toggle-btn');
      await s.page.click('.emoji-cat[data-cat="gaming"]');
      await s.page.click('.emoji-btn[data-emoji="🎮"]');
      assert.equal(await s.page.inputValue('#chat-input'), '🎮');
      assert.equal(await s.page.evaluate(() => getComputedStyle(document.getElementById('emoji-grid')).gridTemplateColumns.split(' ').length), 7);

      await s.page.click('.emoji-cat[data-cat="gifs"]');
      await waitFor(async () => (await s.page.$$('.gif-tile')).length === 1, 'trending');
      await s.page.fill('#gif-search-input', 'yok');
      await s.tick(499);
      assert.equal((await s.page.$$('.gif-tile')).length, 1);
      await s.tick(1);
      await waitFor(async () => (await text(s, '#emoji-grid')) === 'GIF bulunamadı.', 'no results');
      await s.page.fill('#gif-search-input', 'hata');
      await s.tick(500);
      await waitFor(async () => (await text(s, '#emoji-grid')) === 'Tenor bağlantısı kurulamadı.', 'failure');
      await s.page.fill('#gif-search-input', 'kedi dans');
      await s.tick(500);
      await waitFor(async () => (await s.page.$('.gif-tile[data-gif="https://media.tenor.com/c.gif"]')), 'search results');
      await s.page.click('.gif-tile');
      await waitFor(() => count(s, 'send-message') === 1, 'gif sent');
      assert.equal(argsOf(s, 'send-message')[0].text, 'https://media.tenor.com/c.gif');
      assert.equal(await s.page.isVisible('#emoji-popover'), false);
    });
  });
});

describe('game invitations', () => {
  it('sends an invitation with the preset address and reports it', async () => {
    const answers = { 'get-friends': friendsAnswer([{ username: 'Ceren', status: 'online' }]), 'invite-friend': OK };
    await withPage({ answers }, async (s) => {
      await openFriendsDrawer(s);
      await s.page.hover('.friend-item[data-friend="Ceren"]');
      await s.page.click('.friend-item[data-friend="Ceren"] [data-action="invite"]');
      assert.equal(await text(s, '#invite-send-sub'), 'Ceren kullanıcısına tek tıkla katıl daveti gönder');
      assert.deepEqual(await texts(s, '.invite-chip'), ['Zarno Network (' + NETWORK.ZARNO_GAME_HOST + ')']);
      assert.equal(await s.page.inputValue('#invite-send-address'), NETWORK.ZARNO_GAME_HOST);
      await s.page.fill('#invite-send-address', 'kale.example:25570');
      await s.page.click('#invite-send-btn');
      assert.deepEqual(await feedback(s), { text: 'Ceren davet edildi.', error: false });
      assert.deepEqual(argsOf(s, 'invite-friend'), [{ username: ME, friendUsername: 'Ceren', serverName: 'kale.example:25570' }]);
      assert.equal(await s.page.isVisible('#invite-send-overlay'), false);
    });
  });

  it('shows new invitations once, keeps dismissed ones dismissed, and lets the same sender invite again later', async () => {
    let pending = [
      { fromUsername: 'Ceren', serverName: 'survival.example' },
      { id: 12, fromUsername: 'ali', serverName: '' },
      { id: 13, fromUsername: 'Oya', serverName: 'x', isRead: true },
    ];
    const answers = { 'get-friends': () => friendsAnswer([], { pendingInvites: pending }) };
    const cards = (s) => s.page.$$eval('.game-invite-toast', (c) => c.map((e) => e.querySelector('.game-invite-toast__title').textContent));
    await withPage({ answers }, async (s) => {
      assert.deepEqual(await cards(s), ['Ceren seni oyuna davet etti!', 'ali seni oyuna davet etti!']);
      assert.equal(await text(s, '.game-invite-toast[data-sender="ali"] .game-invite-toast__server'), NETWORK.ZARNO_GAME_HOST);
      await s.page.click('.game-invite-toast[data-sender="Ceren"] [data-invite-action="close"]');
      await s.page.click('.game-invite-toast[data-sender="ali"] [data-invite-action="chat"]');
      assert.equal(await s.page.isVisible('#chat-drawer.active'), true);
      assert.deepEqual(await s.page.evaluate(() => JSON.parse(localStorage.getItem('zarno-dismissed-invites'))), ['derived:Ceren:survival.example', '12']);
      await s.page.evaluate(() => zarno.loadFriends('Deniz'));
      await s.page.evaluate('0');
      assert.deepEqual(await cards(s), []);

      // Still pending after a restart: still dismissed.
      await s.page.reload();
      await s.settle();
      assert.deepEqual(await cards(s), []);

      // The invitation ends, then the same friend invites to the same server again.
      pending = [];
      await s.page.evaluate(() => zarno.loadFriends('Deniz'));
      await waitFor(async () => !(await s.page.evaluate(() => localStorage.getItem('zarno-dismissed-invites'))).includes('derived'), 'forgotten');
      pending = [{ fromUsername: 'Ceren', serverName: 'survival.example' }];
      await s.page.evaluate(() => zarno.loadFriends('Deniz'));
      await waitFor(async () => (await cards(s)).length === 1, 'shown again');
    });
  });

  it('keeps the last 40 dismissed ids', async () => {
    const dismissed = Array.from({ length: 40 }, (_, i) => String(i + 1));
    const answers = { 'get-friends': friendsAnswer([], { pendingInvites: [{ id: 40, fromUsername: 'ali' }, { id: 41, fromUsername: 'Ceren' }] }) };
    await withPage({ storage: Object.assign({ 'zarno-dismissed-invites': dismissed }, ONLINE), answers }, async (s) => {
      await waitFor(() => s.page.$('.game-invite-toast'), 'card');
      assert.deepEqual(await texts(s, '.game-invite-toast__title'), ['Ceren seni oyuna davet etti!']);
      await s.page.click('.game-invite-toast [data-invite-action="close"]');
      const stored = await s.page.evaluate(() => JSON.parse(localStorage.getItem('zarno-dismissed-invites')));
      assert.deepEqual(stored, dismissed.slice(1).concat(['41']));
    });
  });

  it('takes the cards away at logout and shows them again, undismissed, at the next sign-in', async () => {
    const answers = { 'get-friends': friendsAnswer([], { pendingInvites: [{ id: 5, fromUsername: 'Ceren', serverName: 'survival.example' }] }) };
    await withPage({ answers }, async (s) => {
      await waitFor(() => s.page.$('.game-invite-toast'), 'card');
      await s.page.evaluate(() => zarno.performLogout());
      assert.equal(await s.page.$('.game-invite-toast'), null);
      assert.deepEqual(await s.page.evaluate(() => zarno.getLastPendingInvites()), []);
      await s.page.evaluate((me) => zarno.saveSession({ username: me, token: 'tok-1', credits: '10' }), ME);
      await waitFor(async () => (await s.page.$$('.game-invite-toast')).length === 1, 'card again');
    });
  });
});

describe('shoutbox', () => {
  it('renders messages, marks own rows, badges new messages while closed, and sends', async () => {
    let messages = [
      { id: 1, username: 'Şule', message: 'Herkese selam!', created_at: '2026-08-03T08:50:00Z' },
      { id: 2, sender: 'Deniz', text: 'Selam Şule', time: '2026-08-03T08:51:00Z' },
    ];
    const answers = {
      'get-shoutbox-messages': () => ({ success: true, messages }),
      'send-shoutbox-message': (req) => (req.text === 'hata' ? { success: false, message: 'Çok hızlı yazıyorsun.' } : OK),
    };
    await withPage({ answers }, async (s) => {
      await s.tick(15000);
      await waitFor(() => count(s, 'get-shoutbox-messages') >= 1, 'background poll');
      messages = messages.concat([{ id: 3, username: 'Can', message: 'Yeni etkinlik!', created_at: '2026-08-03T08:52:00Z' }]);
      await s.tick(15000);
      await waitFor(() => s.page.isVisible('#shoutbox-badge'), 'badge');
      assert.equal(await text(s, '#shoutbox-badge'), '1');

      await s.page.click('#shoutbox-toggle-btn');
      assert.equal(await s.page.isVisible('#shoutbox-badge'), false);
      assert.deepEqual(await texts(s, '.shoutbox-msg-text'), ['Herkese selam!', 'Selam Şule', 'Yeni etkinlik!']);
      assert.deepEqual(await s.page.$$eval('.shoutbox-msg', (r) => r.map((e) => e.classList.contains('is-me'))), [false, true, false]);
      assert.equal(await text(s, '.shoutbox-msg .shoutbox-msg__time'), '11:50');
      const polls = count(s, 'get-shoutbox-messages');
      await s.tick(6000);
      await waitFor(() => count(s, 'get-shoutbox-messages') > polls, 'open poll');

      await s.page.fill('#shoutbox-input', '  gg  ');
      await s.page.press('#shoutbox-input', 'Enter');
      await waitFor(() => count(s, 'send-shoutbox-message') === 1, 'sent');
      assert.deepEqual(argsOf(s, 'send-shoutbox-message'), [{ username: ME, text: 'gg' }]);
      await s.page.fill('#shoutbox-input', 'hata');
      await s.page.click('#shoutbox-send-btn');
      await waitFor(async () => (await text(s, '.custom-toast__text')) === 'Hata: Çok hızlı yazıyorsun.', 'error toast');
    });
  });

  it('badges new messages of a full room, whose list keeps its length, and reads the server\'s time form', async () => {
    const message = (id) => ({ id, sender: 'Oyuncu' + id, text: 'Mesaj ' + id, time: '2026-08-03 11:' + String(id).padStart(2, '0') + ':00' });
    let last = 50;
    const room = () => ({ success: true, messages: Array.from({ length: 50 }, (_, i) => message(last - 49 + i)) });
    await withPage({ answers: { 'get-shoutbox-messages': room } }, async (s) => {
      await s.tick(15000);
      await waitFor(() => s.page.$('.shoutbox-msg'), 'first poll');
      for (const [newer, badge] of [[1, '1'], [2, '3']]) {
        last += newer;
        await s.tick(15000);
        await waitFor(async () => (await s.page.isVisible('#shoutbox-badge')) && (await text(s, '#shoutbox-badge')) === badge, 'badge ' + badge);
      }
      await s.page.click('#shoutbox-toggle-btn');
      assert.equal(await s.page.isVisible('#shoutbox-badge'), false);
      assert.equal((await texts(s, '.shoutbox-msg-text')).at(-1), 'Mesaj 53');
      assert.equal((await texts(s, '.shoutbox-msg__time')).at(-1), '11:53');
    });
  });

  it('shows the empty hint without messages', async () => {
    await withPage({}, async (s) => {
      await s.page.click('#shoutbox-toggle-btn');
      await waitFor(() => s.page.isVisible('#shoutbox-empty'), 'empty hint');
    });
  });
});

describe('polls', () => {
  it('pause every social poll while the page is hidden and resume when it is shown', async () => {
    await withPage({ answers: { 'get-friends': friendsAnswer([]), 'get-messages': { success: true, messages: [] } } }, async (s) => {
      await s.page.evaluate(() => zarno.openChat('Şule', 'online', ''));
      await s.page.evaluate('0');
      const channels = ['get-friends', 'presence-ping', 'get-shoutbox-messages', 'get-messages'];
      const snapshot = () => channels.map((c) => count(s, c));
      await setHidden(s, true);
      const before = snapshot();
      // Jumps: every poll falls due in each of them, so one that ignored the hidden page would show.
      await s.skip(60000);
      await s.page.evaluate('0');
      assert.deepEqual(snapshot(), before);
      await setHidden(s, false);
      await s.skip(20000);
      await waitFor(() => snapshot().every((n, i) => n > before[i]), 'polls resumed');
    });
  });

  it('reload friends every 12 s and ping presence every 20 s', async () => {
    await withPage({ answers: { 'get-friends': friendsAnswer([]) } }, async (s) => {
      // Both start-up loads are done; the loops start again from here, with a ping at once.
      await waitFor(() => count(s, 'get-friends') === 2 && count(s, 'presence-ping') === 1, 'start-up loads');
      await s.page.evaluate((me) => { zarno.stopFriendLoops(); zarno.startFriendLoops(me); }, ME);
      await waitFor(() => count(s, 'presence-ping') === 2, 'loops restarted');
      const start = { loads: count(s, 'get-friends'), pings: count(s, 'presence-ping') };
      // [clock advance, reloads so far, pings so far]
      for (const [ms, loads, pings] of [[11999, 0, 0], [1, 1, 0], [7999, 1, 0], [1, 1, 1], [4000, 2, 1], [16000, 3, 2]]) {
        await s.tick(ms);
        await s.page.evaluate('0');
        await waitFor(() => count(s, 'get-friends') - start.loads === loads && count(s, 'presence-ping') - start.pings === pings, ms + ' ms later');
      }
    });
  });

  it('retries a failed friends load once after 1.2 s, then waits for the loop', async () => {
    let fail = true;
    await withPage({ answers: { 'get-friends': () => (fail ? { success: false } : friendsAnswer([])) } }, async (s) => {
      await s.tick(1200);
      await s.page.evaluate('0');
      const loads = count(s, 'get-friends');
      assert.ok(loads >= 2);
      // A jump: a second retry or a loop would still fire once in it.
      await s.skip(30000);
      await s.page.evaluate('0');
      assert.equal(count(s, 'get-friends'), loads);
      assert.equal(count(s, 'presence-ping'), 0);
      fail = false;
      await s.page.evaluate(() => zarno.loadFriends('Deniz'));
      await waitFor(() => count(s, 'presence-ping') === 1, 'loops started');
      await s.tick(12000);
      await waitFor(() => count(s, 'get-friends') === loads + 2, 'loop reload');
    });
  });

  it('follow an account switch and drop a late answer for the previous account', async () => {
    let previousFriends = [];
    const answers = { 'get-friends': (user) => (user === ME ? friendsAnswer(previousFriends) : { success: false }) };
    await withPage({ answers }, async (s) => {
      await waitFor(() => count(s, 'presence-ping') === 1, 'loops started');
      const since = s.host.messages.length;
      await s.page.evaluate(() => zarno.saveSession({ username: 'Mert', token: 'tok-2', credits: '0' }));
      previousFriends = [{ username: 'Ceren', status: 'online' }];
      await s.page.evaluate((me) => zarno.loadFriends(me), ME);
      await s.tick(40000);
      await s.page.evaluate('0');
      const later = (channel) => s.host.messages.slice(since).filter((m) => m.kind === 'invoke' && m.channel === channel);
      assert.deepEqual(later('get-friends').filter((m) => m.args[0] === ME).length, 1);
      assert.ok(later('get-friends').filter((m) => m.args[0] === 'Mert').length >= 3);
      const pings = later('presence-ping').map((m) => m.args[0].username);
      assert.ok(pings.length >= 2 && pings.every((name) => name === 'Mert'), pings.join());
      assert.equal(await s.page.$('[data-friend="Ceren"]'), null);
    });
  });
});

describe('hostile names and messages', () => {
  it('stay inert text everywhere', async () => {
    const friends = HOSTILE.map((name, i) => ({ username: name, status: i % 2 ? 'offline' : 'online', role: name, serverName: i % 3 ? name : '', activity: 'server' }));
    const messages = HOSTILE.flatMap((t, i) => [
      { id: i * 3 + 1, sender: HOSTILE[i], text: t, time: t, is_read: false, reactions: [{ emoji: t, count: 1, reactedByMe: false }] },
      { id: i * 3 + 2, sender: ME, text: '[INVITE:' + t + ']', time: '2026-08-03T08:40:00Z', is_read: true, reactions: [] },
      { id: i * 3 + 3, sender: ME, text: 'https://media.tenor.com/' + t, time: '2026-08-03T08:40:00Z', is_read: true, reactions: [] },
    ]);
    const answers = {
      'get-friends': friendsAnswer(friends, {
        requests: HOSTILE.map((name, i) => ({ id: name, fromUsername: name, role: name, n: i })),
        pendingInvites: HOSTILE.slice(0, 3).map((name) => ({ id: name, fromUsername: name, serverName: name })),
      }),
      'get-blocked-users': { success: true, blockedUsers: HOSTILE },
      'get-messages': { success: true, messages },
      'get-shoutbox-messages': { success: true, messages: HOSTILE.map((t, i) => ({ id: t, username: t, message: t, created_at: i })) },
    };
    const routes = [{ match: /^https:\/\/media\.tenor\.com\//, file: 'avatar.png' }];
    await withPage({ answers, routes }, async (s) => {
      await openFriendsDrawer(s);
      await s.page.fill('#friends-search-input', HOSTILE[0]);
      await s.page.fill('#friends-search-input', '');
      await s.page.evaluate((name) => zarno.openChat(name, 'online', name), HOSTILE[1]);
      await waitFor(() => s.page.$('.chat-msg'), 'chat');
      await s.page.click('#shoutbox-toggle-btn');
      await waitFor(() => s.page.$('.shoutbox-msg'), 'shoutbox');
      await s.page.evaluate((name) => zarno.openSendInviteModal(name), HOSTILE[2]);
      await s.tick(100);

      assert.equal(await s.page.evaluate(() => window.__zarnoPwned), undefined);
      const injected = await s.page.evaluate(() => {
        const areas = [...document.querySelectorAll('#friends-drawer, #chat-drawer, #shoutbox-drawer, #home-friends-card, #game-invite-toast-stack, #invite-send-overlay')];
        const all = areas.flatMap((a) => [...a.querySelectorAll('*')]);
        return {
          elements: all.filter((e) => ['SCRIPT', 'IFRAME', 'STYLE', 'svg', 'A', 'B'].includes(e.tagName)).length,
          handlers: all.filter((e) => [...e.attributes].some((a) => a.name.startsWith('on'))).length,
          bodyShown: getComputedStyle(document.body).display !== 'none',
        };
      });
      assert.deepEqual(injected, { elements: 0, handlers: 0, bodyShown: true });
      assert.deepEqual(await texts(s, '.shoutbox-msg-text'), HOSTILE);
      assert.equal(await text(s, '#chat-friend-name'), HOSTILE[1]);
      // Addresses on the GIF host stay addresses: an image source, percent-encoded.
      const sources = await s.page.$$eval('.chat-gif', (g) => g.map((e) => e.src));
      assert.equal(sources.length, 2);
      assert.ok(sources.every((src) => src.startsWith('https://media.tenor.com/') && !/[<>"]/.test(src)));
      assert.ok((await texts(s, '#blocked-users-list .friend-name')).includes(HOSTILE[7]));
    });
  });
});
