// Session, sign-in and accounts: sign-in and registration, single sign-on, saved accounts and
// switching, expiry at start, logout, heartbeat, role badges and the pushed events.
'use strict';

const test = require('node:test');
const { describe, it } = test;
const assert = require('node:assert/strict');
const { pageRunner, waitFor, loadJsonFixture, finishAnimations, FIXED_TIME, HOLD } = require('./support/harness');

const ACCEPTED = { 'zarno-eula-accepted': 'true' };
const DAY_MS = 86400000;
const NOW = FIXED_TIME.getTime();

const withPage = pageRunner(test, { prepare: (options) => Object.assign({}, options, { storage: Object.assign({}, ACCEPTED, options.storage) }), settle: false });

const session = (username, token = 'tok-' + username, credits = '0') => ({ username, token, credits, isOffline: false });
const flush = (s) => s.page.evaluate('0');
const stored = (s, key) => s.page.evaluate((k) => localStorage.getItem(k), key);
const storedJson = async (s, key) => JSON.parse(await stored(s, key));
const shown = (s, id) => s.page.evaluate((i) => document.getElementById(i).style.display, id);
const toastText = (s) => s.page.evaluate(() => document.querySelector('#custom-toast .custom-toast__text')?.textContent ?? '');
const bannerText = (s) => s.page.evaluate(() => {
  const banner = document.getElementById('auth-error');
  return banner.style.display === 'none' ? '' : banner.textContent;
});
// A dialog closed with the caret in one of its fields: whether the field kept the focus or the caret.
const caretLeftIn = (s, id) => s.page.evaluate((i) => {
  const dialog = document.getElementById(i);
  const selection = document.getSelection();
  return { focused: dialog.contains(document.activeElement), caret: selection.rangeCount > 0 && dialog.contains(selection.anchorNode) };
}, id);
const names = (s, selector) => s.page.evaluate((sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent.trim()), selector);

async function signIn(s, user, password) {
  await s.page.fill('#login-username', user);
  await s.page.fill('#login-password', password);
  await s.page.click('#do-login-btn');
}

describe('sign-in', () => {
  it('signs in, stores the session with its time, remembers the login in the native store only', async () => {
    const answers = { 'leaderos-login': { success: true, data: { username: 'Deniz', token: 'tok-9', credits: 120 } } };
    await withPage({ answers }, async (s) => {
      await s.settle();
      assert.equal(await shown(s, 'auth-overlay'), 'flex');
      await s.page.check('#login-remember-me');
      await signIn(s, '  Deniz ', 'gizli şifre');
      await waitFor(async () => (await shown(s, 'auth-overlay')) === 'none', 'the overlay to close');

      assert.deepEqual(s.host.invokes('leaderos-login').map((m) => m.args),
        [[{ username: 'Deniz', password: 'gizli şifre', ostrelUrl: 'http://play.morvadi.example:8080' }]]);
      assert.deepEqual(await storedJson(s, 'zarno-session'), { username: 'Deniz', token: 'tok-9', credits: '120', isOffline: false });
      assert.equal(await stored(s, 'zarno-session-timestamp'), String(await s.page.evaluate(() => Date.now())));
      assert.deepEqual(await storedJson(s, 'zarno-saved-accounts'), [{ username: 'Deniz', token: 'tok-9', credits: '120', isOffline: false }]);
      assert.equal(await stored(s, 'zarno-remember-me'), 'true');
      assert.equal(await stored(s, 'zarno-login-user'), 'Deniz');
      assert.equal(await stored(s, 'zarno-login-pass'), null);
      await waitFor(() => s.host.invokes('save-login-credentials').length === 1, 'the remembered login');
      assert.deepEqual(s.host.invokes('save-login-credentials')[0].args, [{ username: 'Deniz', password: 'gizli şifre', rememberMe: true }]);
      assert.deepEqual(s.host.sends('set-discord-activity').map((m) => m.payload), [{ username: 'Deniz', details: 'Menüde Bekliyor' }]);
      await waitFor(() => s.host.invokes('ostrel-heartbeat').length === 1, 'the first heartbeat');
      const lastSync = s.host.invokes('sync-saved-accounts').at(-1).args[0];
      assert.equal(lastSync.activeUsername, 'Deniz');
      assert.equal(await s.page.textContent('#profile-card-name-home'), 'DENIZ');
      assert.equal(await s.page.textContent('#home-greeting-name'), 'Deniz');
    });
  });

  it('shows each failure text, keeps nothing stored and enables the button again', async () => {
    const cases = [
      { user: '', password: 'x', answer: null, text: 'Lütfen kullanıcı adı ve şifrenizi girin.', calls: 0 },
      { user: 'Deniz', password: '', answer: null, text: 'Lütfen kullanıcı adı ve şifrenizi girin.', calls: 0 },
      { user: 'Deniz', password: 'x', answer: { success: false, message: 'Şifre hatalı.' }, text: 'Şifre hatalı.', calls: 1 },
      { user: 'Deniz', password: 'x', answer: { success: false }, text: 'Giriş başarısız.', calls: 1 },
      { user: 'Deniz', password: 'x', answer: 'throw', text: 'Bağlantı hatası oluştu. Sunucuya erişilemiyor.', calls: 1 },
    ];
    // One page: each case starts from an empty message, with its own answer.
    await withPage({}, async (s) => {
      await s.settle();
      for (const c of cases) {
        s.host.answers['leaderos-login'] = c.answer === 'throw' ? HOLD : c.answer;
        await s.page.evaluate(() => zarno.setAuthMessage(''));
        const callsBefore = s.host.invokes('leaderos-login').length;
        await signIn(s, c.user, c.password);
        if (c.answer === 'throw') {
          await waitFor(() => s.host.held.size === 1, 'the held sign-in');
          assert.equal(await bannerText(s), 'Giriş yapılıyor, lütfen bekleyin...');
          assert.equal(await s.page.isDisabled('#do-login-btn'), true);
          const [id] = s.host.held.keys();
          await s.page.evaluate((i) => window.__zarnoRejectRpc(i, 'bağlantı koptu'), id);
        }
        await waitFor(async () => (await bannerText(s)) === c.text, c.text);
        await flush(s);
        assert.equal(s.host.invokes('leaderos-login').length - callsBefore, c.calls, c.text);
        assert.equal(await stored(s, 'zarno-session'), null);
        assert.equal(await s.page.isDisabled('#do-login-btn'), false);
        assert.equal(await shown(s, 'auth-overlay'), 'flex');
      }
    });
  });

  it('registers: checks the fields, then copies the name to the login tab 1,500 ms after success', async () => {
    const answers = { 'leaderos-register': { success: true } };
    await withPage({ answers }, async (s) => {
      await s.settle();
      await s.page.click('#auth-tab-register');
      assert.equal(await s.page.textContent('#auth-subtitle'), 'Zarno Network Ailesine Katılın!');
      await s.page.fill('#register-username', 'Ayşe');
      await s.page.click('#do-register-btn');
      assert.equal(await bannerText(s), 'Lütfen tüm alanları doldurun.');
      await s.page.fill('#register-email', 'ayse@example.com');
      await s.page.fill('#register-password', 'bir');
      await s.page.fill('#register-password-confirm', 'iki');
      await s.page.press('#register-password-confirm', 'Enter');
      assert.equal(await bannerText(s), 'Şifreler eşleşmiyor!');
      assert.equal(s.host.invokes('leaderos-register').length, 0);

      await s.page.fill('#register-password-confirm', 'bir');
      await s.page.click('#do-register-btn');
      await waitFor(async () => (await bannerText(s)) === 'Kayıt başarılı! Giriş sekmesine yönlendiriliyorsunuz.', 'success text');
      assert.deepEqual(s.host.invokes('leaderos-register')[0].args,
        [{ username: 'Ayşe', password: 'bir', email: 'ayse@example.com', ostrelUrl: 'http://play.morvadi.example:8080' }]);
      assert.equal(await s.page.inputValue('#login-username'), 'Ayşe');
      await s.tick(1499);
      assert.equal(await shown(s, 'login-form'), 'none');
      await s.tick(1);
      assert.equal(await shown(s, 'login-form'), 'flex');
      assert.equal(await bannerText(s), '');
      assert.equal(await s.page.textContent('#auth-player-tag'), 'AYŞE');
    });
  });

  it('signs in automatically with the remembered login from the native store', async () => {
    const answers = {
      'get-login-credentials': { username: 'Deniz', password: 'pw', rememberMe: true },
      'leaderos-login': { success: true, data: session('Deniz') },
    };
    await withPage({ answers }, async (s) => {
      await s.settle();
      await waitFor(async () => (await shown(s, 'auth-overlay')) === 'none', 'automatic sign-in');
      assert.equal(await s.page.isChecked('#login-remember-me'), true);
      assert.equal(await s.page.inputValue('#login-username'), 'Deniz');
      assert.deepEqual(s.host.invokes('leaderos-login')[0].args[0].password, 'pw');
      assert.equal((await storedJson(s, 'zarno-session')).username, 'Deniz');
    });
    const refused = { 'get-login-credentials': { username: 'Deniz', password: 'pw', rememberMe: true }, 'leaderos-login': { success: false } };
    await withPage({ answers: refused }, async (s) => {
      await s.settle();
      await waitFor(async () => (await bannerText(s)) === 'Otomatik giriş başarısız.', 'the failure text');
      assert.equal(await shown(s, 'auth-overlay'), 'flex');
    });
  });
});

describe('single sign-on', () => {
  it('cleans the code, refuses a short one locally and signs in with a good one', async () => {
    const answers = { 'exchange-web-sso-code': { success: true, data: { username: 'Kaan', token: 'sso-tok', credits: 5 } } };
    await withPage({ answers }, async (s) => {
      await s.settle();
      await s.page.click('#auth-open-sso-btn');
      assert.equal(await shown(s, 'web-sso-modal'), 'flex');
      await s.page.fill('#web-sso-code-input', 'ab-12c');
      await s.page.fill('#web-sso-code-input', 'ab1-2c');
      await s.page.fill('#web-sso-code-input', 'a-b1c2');
      await s.page.fill('#web-sso-code-input', 'ab1c2');
      await s.page.click('#web-sso-submit-btn');
      assert.equal(await s.page.textContent('#web-sso-status'), 'Lütfen morvadi.example üzerinden aldığınız 12 haneli SSO kodunu girin.');
      assert.equal(s.host.invokes('exchange-web-sso-code').length, 0);

      await s.page.fill('#web-sso-code-input', 'ab12-cd34-ef56');
      await s.page.press('#web-sso-code-input', 'Enter');
      await waitFor(async () => (await shown(s, 'web-sso-modal')) === 'none', 'the dialog to close');
      assert.deepEqual(s.host.invokes('exchange-web-sso-code')[0].args, [{ code: 'AB12CD34EF56' }]);
      assert.deepEqual(await storedJson(s, 'zarno-session'), { username: 'Kaan', token: 'sso-tok', credits: '5', isOffline: false });
      assert.equal(await shown(s, 'auth-overlay'), 'none');
      assert.equal(await toastText(s), 'SSO doğrulandı! Hoş geldin, Kaan ✨');
      assert.equal(await s.page.textContent('#web-sso-submit-btn'), 'KODU DOĞRULA');
    });
  });

  it('shows the refusal text and opens the dialog for a deep link', async () => {
    await withPage({ answers: { 'exchange-web-sso-code': { success: false } } }, async (s) => {
      await s.settle();
      await s.host.emit('web-deeplink', { action: 'SSO-Error' });
      assert.equal(await shown(s, 'web-sso-modal'), 'flex');
      assert.equal(await toastText(s), 'Web SSO giriş kodu geçersiz veya süresi dolmuş.');
      await s.page.fill('#web-sso-code-input', 'ABCDEF123456');
      await s.page.click('#web-sso-submit-btn');
      await waitFor(async () => (await s.page.textContent('#web-sso-status')) === 'SSO kodu geçersiz veya süresi dolmuş.', 'refusal');
      await s.page.press('#web-sso-code-input', 'Escape');
      assert.equal(await shown(s, 'web-sso-modal'), 'none');
      assert.deepEqual(await caretLeftIn(s, 'web-sso-modal'), { focused: false, caret: false });
      assert.equal(await stored(s, 'zarno-session'), null);
    });
  });
});

describe('stored session at start', () => {
  const cases = [
    { what: 'exactly 24 h old', stamp: String(NOW - DAY_MS), kept: true },
    { what: '24 h and 1 ms old', stamp: String(NOW - DAY_MS - 1), kept: false },
    { what: 'without a timestamp', stamp: null, kept: true },
    { what: 'without a token', stamp: String(NOW), kept: false, record: { username: 'Deniz', token: '', credits: '0', isOffline: false } },
    { what: 'marked offline', stamp: String(NOW), kept: false, record: { username: 'Deniz', token: 't', credits: '0', isOffline: true } },
    { what: 'unreadable', stamp: String(NOW), kept: false, record: '{"username": "Deniz", ' },
  ];
  for (const c of cases) {
    it((c.kept ? 'keeps' : 'drops') + ' a session ' + c.what, async () => {
      const storage = { 'zarno-session': c.record || session('Deniz') };
      if (c.stamp !== null) storage['zarno-session-timestamp'] = c.stamp;
      await withPage({ storage }, async (s) => {
        await s.settle();
        assert.equal(await stored(s, 'zarno-session') !== null, c.kept);
        assert.equal(await shown(s, 'auth-overlay'), c.kept ? 'none' : 'flex');
        if (c.kept) {
          await waitFor(() => s.host.invokes('ostrel-heartbeat').length === 1, 'the heartbeat');
          assert.equal(await s.page.textContent('#profile-card-name-home'), 'DENIZ');
        } else {
          assert.equal(await stored(s, 'zarno-session-timestamp'), null);
        }
      });
    });
  }

  it('purges unusable saved entries and shows one card per name (first wins)', async () => {
    const saved = [session('deniz', 'a'), { username: 'Offline', token: '', isOffline: false }, session('DENIZ', 'b'), session('Kaan')];
    await withPage({ storage: { 'zarno-saved-accounts': saved } }, async (s) => {
      await s.settle();
      assert.deepEqual((await storedJson(s, 'zarno-saved-accounts')).map((a) => a.username), ['deniz', 'DENIZ', 'Kaan']);
      assert.deepEqual(await names(s, '#auth-saved-accounts-list .saved-acc-item__name'), ['DENIZ', 'KAAN']);
      assert.equal(await s.page.textContent('#auth-saved-count'), '2 HESAP');
      await s.page.click('#auth-saved-accounts-list [data-account="Kaan"] [data-action="login"]');
      assert.equal((await storedJson(s, 'zarno-session')).username, 'Kaan');
      assert.equal(await shown(s, 'auth-overlay'), 'none');
      assert.equal(await toastText(s), 'Kaan olarak giriş yapıldı! 🚀');
    });
  });
});

describe('accounts', () => {
  it('keeps the saved spelling and token when a record without a token is saved', async () => {
    const storage = { 'zarno-saved-accounts': [session('Deniz', 'tok-old', '7')] };
    await withPage({ storage }, async (s) => {
      await s.settle();
      const result = await s.page.evaluate(() => zarno.saveSession({ username: ' deniz ' }));
      assert.deepEqual(result, { username: 'Deniz', token: 'tok-old', credits: '7', isOffline: false });
    });
  });

  it('switches by the "account-switched" event and refuses one without a token', async () => {
    const storage = { 'zarno-session': session('Deniz'), 'zarno-saved-accounts': [session('Deniz')] };
    await withPage({ storage }, async (s) => {
      await s.settle();
      await s.host.emit('account-switched', { username: 'Kaan', token: '', credits: '0', isOffline: false });
      assert.equal(await toastText(s), 'Çevrimdışı oturum desteklenmiyor. Lütfen Zarno Web veya SSO ile giriş yapın.');
      assert.equal((await storedJson(s, 'zarno-session')).username, 'Deniz');
      await s.host.emit('account-switched', { username: 'Kaan', token: 'tok-k', credits: 3, isOffline: false });
      assert.deepEqual(await storedJson(s, 'zarno-session'), { username: 'Kaan', token: 'tok-k', credits: '3', isOffline: false });
      assert.deepEqual((await storedJson(s, 'zarno-saved-accounts')).map((a) => a.username), ['Deniz', 'Kaan']);
      assert.equal(await s.page.textContent('#profile-card-name-home'), 'KAAN');
    });
  });

  it('switches and deletes from the popover and the account manager', async () => {
    const storage = { 'zarno-session': session('Deniz'), 'zarno-saved-accounts': [session('Deniz'), session('Kaan')] };
    await withPage({ storage }, async (s) => {
      await s.settle();
      await s.page.click('#account-dropdown-btn');
      assert.equal(await shown(s, 'accounts-switcher-dropdown'), 'block');
      assert.deepEqual(await names(s, '#saved-accounts-list .account-row__sub'), ['Aktif Hesap', 'Zarno Hesabı']);
      await s.page.click('#saved-accounts-list [data-account="Kaan"]');
      assert.equal((await storedJson(s, 'zarno-session')).username, 'Kaan');
      assert.equal(await toastText(s), 'Kaan hesabına geçiş yapıldı!');

      await s.page.click('#account-dropdown-btn');
      await s.page.click('#btn-add-account');
      assert.equal(await shown(s, 'account-manager-modal'), 'flex');
      assert.equal(await s.page.textContent('#am-current-badge'), 'ZARNO RESMİ HESAP');
      assert.equal(await s.page.textContent('#am-account-count'), '2 Kayıtlı Hesap');
      await s.page.click('#am-accounts-list [data-account="Deniz"] [data-action="select"]');
      assert.equal((await storedJson(s, 'zarno-session')).username, 'Deniz');
      assert.equal(await toastText(s), 'Deniz hesabına geçildi! 🚀');
      await s.page.click('#am-accounts-list [data-account="Kaan"] [data-action="remove"]');
      assert.equal(await toastText(s), 'Kaan hesabı silindi.');
      assert.deepEqual((await storedJson(s, 'zarno-saved-accounts')).map((a) => a.username), ['Deniz']);
      const lastSync = s.host.invokes('sync-saved-accounts').at(-1).args[0];
      assert.deepEqual(lastSync.accounts.map((a) => a.username), ['Deniz']);
      await s.page.keyboard.press('Escape');
      assert.equal(await shown(s, 'account-manager-modal'), 'none');
    });
  });

  it('adds an account from the account manager form', async () => {
    const answers = { 'leaderos-login': { success: true, data: session('Kaan') } };
    await withPage({ storage: { 'zarno-session': session('Deniz') }, answers }, async (s) => {
      await s.settle();
      await s.page.evaluate(() => { zarno.openAccountManagerModal(); zarno.switchAccountManagerTab('add'); });
      await s.page.click('#am-add-btn');
      assert.equal(await toastText(s), 'Lütfen bir kullanıcı adı girin!');
      await s.page.fill('#am-add-username', 'Kaan');
      await s.page.click('#am-add-btn');
      assert.equal(await toastText(s), 'Lütfen şifrenizi girin veya Web SSO Kodu kullanın!');
      await s.page.fill('#am-add-password', 'pw');
      await s.page.click('#am-add-btn');
      await waitFor(async () => (await toastText(s)) === 'Hoş geldin, Kaan! Hesap eklendi ve seçildi. ✨', 'welcome');
      assert.equal(await s.page.inputValue('#am-add-username'), '');
      assert.equal(await s.page.textContent('#am-add-btn'), 'HESABI EKLE VE GİRİŞ YAP');
      assert.deepEqual((await storedJson(s, 'zarno-saved-accounts')).map((a) => a.username), ['Deniz', 'Kaan']);
    });
  });

  it('logs out: keys and remembered login gone (the box unticked), saved accounts kept and shown after a restart', async () => {
    const storage = {
      'zarno-session': session('Deniz'), 'zarno-session-timestamp': String(NOW), 'zarno-saved-accounts': [session('Deniz')],
      'zarno-remember-me': 'true', 'zarno-login-user': 'Deniz',
    };
    await withPage({ storage }, async (s) => {
      await s.settle();
      await waitFor(() => s.host.invokes('ostrel-heartbeat').length === 1, 'the first heartbeat');
      await s.tick(15000);
      await waitFor(() => s.host.invokes('ostrel-heartbeat').length === 2, 'the second heartbeat');
      assert.equal(await s.page.isChecked('#login-remember-me'), true);
      await s.page.click('#logout-btn-home');
      for (const key of ['zarno-session', 'zarno-session-timestamp', 'zarno-remember-me', 'zarno-login-user', 'zarno-login-pass']) {
        assert.equal(await stored(s, key), null, key);
      }
      // The sign-in form shows what is remembered now: nothing.
      assert.equal(await s.page.isChecked('#login-remember-me'), false);
      assert.equal(await toastText(s), 'Deniz oturumu kapatıldı.');
      assert.equal(await s.page.textContent('#profile-card-name-home'), 'MİSAFİR');
      assert.equal(await s.page.textContent('#home-greeting-name'), 'Misafir');
      await waitFor(() => s.host.invokes('clear-login-credentials').length === 1, 'the native store cleared');
      assert.deepEqual(s.host.sends('set-discord-activity').at(-1).payload, { username: null, details: 'Giriş Ekranında' });
      // A jump: a heartbeat left running would still fire once in it.
      await s.skip(60000);
      await flush(s);
      assert.equal(s.host.invokes('ostrel-heartbeat').length, 2);

      await s.page.reload();
      await s.settle();
      assert.equal(await shown(s, 'auth-overlay'), 'flex');
      assert.deepEqual(await names(s, '#auth-saved-accounts-list .saved-acc-item__name'), ['DENIZ']);
    });
  });
});

describe('role badges and events', () => {
  it('folds the role names into the fixed table and escapes unknown labels', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      const badges = await s.page.evaluate(() => ['KURUCU', 'Yönetici', 'Moderatör', 'Zarno-VIP+', 'zarno ultra', 'zarno_vip', 'MVIP+', 'mvip',
        'vip+', 'VIP', 'default', 'Oyuncu', ''].map((role) => {
        const box = document.createElement('div');
        box.innerHTML = String(zarno.getRoleBadgeHtml(role, false));
        const badge = box.firstElementChild;
        return badge ? [badge.textContent, badge.querySelector('i').className, badge.style.getPropertyValue('--role-color').trim()] : null;
      }));
      assert.deepEqual(badges, [
        ['Kurucu', 'fa-solid fa-crown', '#f43f5e'], ['Admin', 'fa-solid fa-shield-halved', '#fb923c'],
        ['Moderator', 'fa-solid fa-gavel', '#c084fc'], ['ZarnoVIP+', 'fa-solid fa-star', '#38bdf8'],
        ['ZarnoVIP+', 'fa-solid fa-star', '#38bdf8'], ['ZarnoVIP', 'fa-solid fa-star-half-stroke', '#0284c7'],
        ['MVIP+', 'fa-solid fa-bolt', '#34d399'], ['MVIP', 'fa-solid fa-bolt', '#10b981'],
        ['VIP+', 'fa-solid fa-wand-magic-sparkles', '#f1f5f9'], ['VIP', 'fa-solid fa-medal', '#cbd5e1'],
        ['Oyuncu', 'fa-solid fa-user', '#94a3b8'], ['Oyuncu', 'fa-solid fa-user', '#94a3b8'], null,
      ]);
      const hostile = loadJsonFixture('hostile-strings.json');
      const inert = await s.page.evaluate((roles) => {
        const box = document.createElement('div');
        document.body.appendChild(box);
        box.innerHTML = roles.map((r) => String(zarno.getRoleBadgeHtml(r, true))).join('');
        return { texts: [...box.children].map((c) => c.textContent), elements: box.querySelectorAll('img, script, svg, iframe, style, a').length };
      }, hostile);
      assert.deepEqual(inert, { texts: hostile, elements: 0 });
      await s.tick(100);
      assert.equal(await s.page.evaluate(() => window.__zarnoPwned), undefined);
    });
  });

  it('shows the user role from the host and marks saved names from outside as plain text', async () => {
    const hostile = loadJsonFixture('hostile-strings.json');
    const storage = { 'zarno-session': session('Deniz'), 'zarno-saved-accounts': hostile.map((n) => session(n)) };
    await withPage({ storage, answers: { 'get-user-role': 'Kurucu' } }, async (s) => {
      await s.settle();
      await waitFor(async () => (await s.page.textContent('#home-spotlight-role-wrap')) === 'Kurucu', 'the role badge');
      await s.page.click('#account-dropdown-btn');
      await s.page.evaluate(() => { zarno.openAccountManagerModal(); zarno.clickTab('settings'); });
      // The signed-in account is missing from the list, so the manager puts it first.
      assert.deepEqual(await names(s, '#am-accounts-list .saved-account-row__name'), ['Deniz'].concat(hostile));
      assert.equal(await s.page.evaluate(() => document.querySelectorAll('#am-accounts-list script, #saved-accounts-list svg, #acc-pane-list iframe').length), 0);
      await s.tick(100);
      assert.equal(await s.page.evaluate(() => window.__zarnoPwned), undefined);
    });
  });

  it('handles the deep-link actions and web launch requests with a checked server address', async () => {
    await withPage({ storage: { 'zarno-session': session('Deniz') } }, async (s) => {
      await s.settle();
      // A join ends in a Play click with the server to join; the click is caught before a launch.
      await s.page.evaluate(() => {
        window.__joined = [];
        document.getElementById('play-btn').addEventListener('click', (e) => {
          window.__joined.push(zarno.getPendingJoinServer());
          e.stopImmediatePropagation();
        }, { capture: true });
      });
      await s.host.emit('web-deeplink', { action: 'tab', target: 'versions' });
      assert.equal(await s.page.evaluate(() => document.querySelector('.nav-tab.active').dataset.tab), 'versions');
      await s.host.emit('web-deeplink', { action: 'tab', target: '"] , *' });
      await s.host.emit('web-deeplink', { action: 'chat', target: 'Kaan' });
      await s.host.emit('web-deeplink', { action: 'open' });
      assert.equal(await toastText(s), 'Zarno Launcher web sitesine bağlandı.');
      await s.host.emit('web-deeplink', { action: 'sso-prompt' });
      assert.equal(await shown(s, 'web-sso-modal'), 'flex');

      // The network's own servers start at once; invalid addresses are dropped unasked.
      for (const server of ['', 'PLAY.morvadi.example:25566', 'lobby.play.morvadi.example', 'zarno', 'a;b', 'host:99999',
        '-x.example', 'x y']) {
        await s.host.emit('web-launch-request', { server });
      }
      await s.host.emit('web-launch-request', {});
      assert.equal(await shown(s, 'confirm-overlay'), 'none');
      assert.deepEqual(await s.page.evaluate(() => window.__joined),
        // ("zarno" names the network: the join goes to its game host)
        ['play.morvadi.example', 'PLAY.morvadi.example:25566', 'lobby.play.morvadi.example', 'play.morvadi.example', 'play.morvadi.example']);
      await s.page.evaluate(() => { window.__joined = []; });
      // Any other server is asked about first and starts only on yes.
      for (const [server, yes] of [['  attacker.example:25565 ', false], ['127.0.0.1', true],
        ['play.morvadi.example.attacker.example', false]]) {
        await s.host.emit('web-launch-request', { server });
        assert.equal(await shown(s, 'confirm-overlay'), 'flex');
        assert.equal(await s.page.textContent('#confirm-text'), server.trim() + ' sunucusuna bağlanılsın mı?');
        assert.deepEqual(await s.page.evaluate(() => window.__joined), [], server);
        await s.page.click(yes ? '#confirm-ok-btn' : '#confirm-cancel-btn');
        await flush(s);
        assert.equal(await shown(s, 'confirm-overlay'), 'none');
        assert.deepEqual(await s.page.evaluate(() => window.__joined.splice(0)), yes ? [server.trim()] : [], server);
      }
      assert.deepEqual(await s.page.evaluate(() => [zarno.chatState.friend, document.getElementById('chat-friend-name').textContent]), ['Kaan', 'Kaan']);
      assert.equal(await s.page.evaluate(() => document.querySelector('.nav-tab.active').dataset.tab), 'home');
    });
  });

  it('opens the web pages of the maker through the bridge', async () => {
    await withPage({ storage: { 'zarno-session': session('Ali Veli') } }, async (s) => {
      await s.settle();
      await s.page.evaluate(() => { zarno.openActiveUserWebProfile(); zarno.openAuthModal(); });
      await s.page.click('#auth-forgot-link');
      await flush(s);
      assert.deepEqual(s.host.sends('open-external-link').map((m) => m.payload),
        ['https://morvadi.example/members/?u=Ali%20Veli', 'https://morvadi.example/recovery']);
    });
  });
});

describe('remembered login kept by an older page', () => {
  const LEGACY = { 'zarno-remember-me': 'true', 'zarno-login-user': 'Deniz', 'zarno-login-pass': 'eski şifre' };

  it('removes the old password only once the native store confirms it holds it', async () => {
    const cases = [
      { name: 'stored', storage: LEGACY, save: { success: true }, saved: 1, left: null },
      { name: 'refused', storage: LEGACY, save: { success: false, error: 'disk dolu' }, saved: 1, left: 'eski şifre' },
      { name: 'no answer', storage: LEGACY, save: null, saved: 1, left: 'eski şifre' },
      { name: 'not remembered', storage: Object.assign({}, LEGACY, { 'zarno-remember-me': 'false' }), save: { success: true }, saved: 0, left: null },
      { name: 'no user', storage: Object.assign({}, LEGACY, { 'zarno-login-user': '' }), save: { success: true }, saved: 0, left: null },
    ];
    for (const c of cases) {
      await withPage({ storage: c.storage, answers: { 'get-login-credentials': null, 'save-login-credentials': c.save, 'leaderos-login': { success: false } } }, async (s) => {
        await waitFor(() => s.host.invokes('get-login-credentials').length === 1 && s.host.invokes('save-login-credentials').length === c.saved,
          'the move to the native store');
        await s.settle();
        const saves = s.host.invokes('save-login-credentials');
        assert.equal(saves.length, c.saved, c.name);
        if (c.saved) assert.deepEqual(saves[0].args, [{ username: 'Deniz', password: 'eski şifre', rememberMe: true }], c.name);
        assert.equal(await stored(s, 'zarno-login-pass'), c.left, c.name);
      });
    }
  });

  it('drops the old password when the native store already holds a login', async () => {
    const native = { username: 'Deniz', password: 'yeni şifre', rememberMe: true };
    await withPage({ storage: LEGACY, answers: { 'get-login-credentials': native, 'leaderos-login': { success: false } } }, async (s) => {
      await waitFor(() => s.host.invokes('get-login-credentials').length === 1, 'the remembered login read');
      await s.settle();
      assert.equal(await stored(s, 'zarno-login-pass'), null);
      assert.equal(s.host.invokes('save-login-credentials').length, 0);
    });
  });
});

describe('sign-in dialog', () => {
  it('keeps its place and size when switching tabs and showing a message', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      await s.page.evaluate(() => zarno.openAuthModal());
      // The card's entrance runs on real time; a loaded machine would measure it half done.
      await finishAnimations(s.page);
      const box = () => s.page.evaluate(() => { const r = document.querySelector('.auth-card').getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
      const first = await box();
      for (const step of ['#auth-tab-register', 'message', '#auth-tab-login', 'message']) {
        if (step === 'message') await s.page.evaluate(() => zarno.setAuthMessage('Kullanıcı adı veya şifre hatalı, lütfen tekrar deneyin.'));
        else await s.page.click(step);
        assert.deepEqual(await box(), first, step);
      }
    });
  });
});
