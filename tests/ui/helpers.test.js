// Page-wide helpers: escaping and safe rendering, toast, confirmation dialog, session test and writer.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, openPage, loadJsonFixture, waitFor } = require('./support/harness');

const ACCEPTED = { 'zarno-eula-accepted': 'true' };
const HOSTILE = loadJsonFixture('hostile-strings.json');

let browser;
let s;
before(async () => {
  browser = await launchBrowser();
  s = await openPage(browser, { storage: ACCEPTED });
  await s.settle();
});
after(async () => {
  await s.close();
  await browser.close();
});

const toast = () => s.page.evaluate(() => {
  const el = document.getElementById('custom-toast');
  return el && {
    text: el.querySelector('.custom-toast__text').textContent,
    icon: el.querySelector('.custom-toast__icon').textContent,
    visible: el.classList.contains('is-visible'),
    display: el.style.display,
    children: el.querySelectorAll('*').length,
  };
});

describe('escaping', () => {
  it('escapeHtml replaces the five markup characters and maps null and undefined to ""', async () => {
    const cases = [
      ['<a href="x">Tom & \'Jerry\'</a>', '&lt;a href=&quot;x&quot;&gt;Tom &amp; &#039;Jerry&#039;&lt;/a&gt;'],
      ['&amp;', '&amp;amp;'],
      [null, ''],
      [undefined, ''],
      [42, '42'],
      ['İğüşöç 🎮', 'İğüşöç 🎮'],
    ];
    const got = await s.page.evaluate((inputs) => inputs.map((v) => zarno.escapeHtml(v)), cases.map((c) => c[0]));
    assert.deepEqual(got, cases.map((c) => c[1]));
  });

  it('html`` escapes every value unless it is marked safe, in text and in attributes', async () => {
    const out = await s.page.evaluate(() => {
      const name = '<b>"Ali"</b>';
      const items = ['<i>1</i>', '2'];
      return [
        String(zarno.html`<span title="${name}">${name}</span>`),
        String(zarno.html`<ul>${items.map((i) => zarno.html`<li>${i}</li>`)}</ul>`),
        String(zarno.html`${zarno.rawHtml('<hr>')}${null}${undefined}${false}${0}`),
      ];
    });
    assert.deepEqual(out, [
      '<span title="&lt;b&gt;&quot;Ali&quot;&lt;/b&gt;">&lt;b&gt;&quot;Ali&quot;&lt;/b&gt;</span>',
      '<ul><li>&lt;i&gt;1&lt;/i&gt;</li><li>2</li></ul>',
      '<hr>0',
    ]);
  });

  it('safeUrl passes http(s), page-relative and image data addresses only', async () => {
    const cases = [
      ['https://minotar.net/helm/Ali/100', 'https://minotar.net/helm/Ali/100'],
      ['assets/versions/2.png', 'http://zarevuvo.localhost/assets/versions/2.png'],
      ['javascript:alert(1)', ''],
      [' JAVASCRIPT:alert(1)', ''],
      ['data:text/html;base64,PHNjcmlwdD4=', ''],
      ['data:image/png;base64,iVBORw0KGgo=', 'data:image/png;base64,iVBORw0KGgo='],
      ['file:///etc/passwd', ''],
      ['', ''],
    ];
    const got = await s.page.evaluate((inputs) => inputs.map((v) => zarno.safeUrl(v)), cases.map((c) => c[0]));
    assert.deepEqual(got, cases.map((c) => c[1]));
  });

  it('hostile strings rendered through the helpers stay inert text', async () => {
    await s.page.evaluate((strings) => {
      const host = document.createElement('div');
      host.id = 'hostile-host';
      document.body.appendChild(host);
      zarno.setHtml(host, zarno.html`${strings.map((t) => zarno.html`<div class="row" title="${t}" data-name="${t}">${t}</div>`)}`);
      const plain = document.createElement('div');
      plain.id = 'hostile-plain';
      document.body.appendChild(plain);
      zarno.setHtml(plain, strings[0]);
    }, HOSTILE);
    await s.tick(100);
    const result = await s.page.evaluate(() => {
      const host = document.getElementById('hostile-host');
      const plain = document.getElementById('hostile-plain');
      const rows = [...host.querySelectorAll('.row')];
      const out = {
        texts: rows.map((r) => r.textContent),
        titles: rows.map((r) => r.getAttribute('title')),
        names: rows.map((r) => r.dataset.name),
        elements: host.querySelectorAll('*').length + plain.querySelectorAll('*').length,
        plain: plain.textContent,
        pwned: window.__zarnoPwned,
      };
      host.remove();
      plain.remove();
      return out;
    });
    assert.deepEqual(result.texts, HOSTILE);
    assert.deepEqual(result.titles, HOSTILE);
    assert.deepEqual(result.names, HOSTILE);
    assert.equal(result.elements, HOSTILE.length);
    assert.equal(result.plain, HOSTILE[0]);
    assert.equal(result.pwned, undefined);
  });
});

describe('toast', () => {
  it('shows text, never markup, for every hostile string', async () => {
    for (const text of HOSTILE) {
      await s.page.evaluate((t) => zarno.showToast(t, 'info'), text);
      assert.deepEqual(await toast(), { text, icon: '!', visible: true, display: 'flex', children: 2 });
    }
    await s.tick(3000);
    assert.equal(await s.page.evaluate(() => window.__zarnoPwned), undefined);
  });

  it('a second toast replaces the first and stays a full 2,500 ms, then fades for 400 ms', async () => {
    await s.page.evaluate(() => zarno.showToast('birinci'));
    assert.equal((await toast()).icon, '✓');
    await s.tick(2000);
    await s.page.evaluate(() => zarno.showToast('ikinci', 'error'));
    await s.tick(2499);
    assert.deepEqual(await toast(), { text: 'ikinci', icon: '!', visible: true, display: 'flex', children: 2 });
    await s.tick(1);
    assert.equal((await toast()).visible, false);
    await s.tick(399);
    assert.equal((await toast()).display, 'flex');
    await s.tick(1);
    assert.equal((await toast()).display, 'none');
    assert.equal(await s.page.$$eval('#custom-toast', (els) => els.length), 1);
  });
});

describe('toasts over the page', () => {
  it('let clicks through to what lies under them, except on an invitation\'s own buttons', async () => {
    const hits = await s.page.evaluate(() => {
      const under = (el) => {
        const r = el.getBoundingClientRect();
        return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      };
      zarno.showToast('Tıklamalar geçer');
      const toastEl = document.getElementById('custom-toast');
      const stack = document.getElementById('game-invite-toast-stack');
      stack.insertAdjacentHTML('beforeend', String(zarno.inviteToastHtml({ fromUsername: 'Ceren', serverName: 'Survival' }, 'tost')));
      const card = stack.lastElementChild;
      const button = (action) => card.querySelector('[data-invite-action="' + action + '"]');
      const result = {
        toast: toastEl.contains(under(toastEl)),
        invitation: card.contains(under(card.querySelector('.game-invite-toast__title'))),
        buttons: ['join', 'chat', 'close'].map((action) => under(button(action)).closest('button') === button(action)),
      };
      card.remove();
      return result;
    });
    assert.deepEqual(hits, { toast: false, invitation: false, buttons: [true, true, true] });
    await s.tick(3000);
  });
});

describe('outside requests', () => {
  const REASONS = {
    name: 'Sunucu adı çözümlenemedi; internet bağlantınızı kontrol edin.',
    refused: 'Sunucu bağlantıyı reddetti.',
    timeout: 'Bağlantı zaman aşımına uğradı.',
    certificate: 'Sunucunun güvenlik sertifikası doğrulanamadı.',
    large: 'Yanıt izin verilen boyuttan büyük.',
    interrupted: 'Bağlantı yarıda kesildi.',
    unknown: 'Sunucuya bağlanılamadı; internet bağlantınızı kontrol edin.',
  };

  it('name the reason of an engine\'s failure in Turkish as far as its text tells', async () => {
    const cases = [
      ['TypeError', 'Load failed', 'unknown'],
      ['TypeError', 'Failed to fetch', 'unknown'],
      ['TypeError', 'NetworkError when attempting to fetch resource.', 'unknown'],
      ['TypeError', 'A server with the specified hostname could not be found.', 'name'],
      ['TypeError', 'Could not resolve host: api.modrinth.com', 'name'],
      ['TypeError', 'Connection refused', 'refused'],
      ['TypeError', 'The request timed out.', 'timeout'],
      ['TypeError', 'The certificate for this server is invalid.', 'certificate'],
      ['RangeError', 'Response body too large', 'large'],
      ['AbortError', 'The operation was aborted.', 'interrupted'],
      ['TypeError', 'The network connection was lost.', 'interrupted'],
    ];
    const texts = await s.page.evaluate((list) => list.map(([name, message]) => {
      const err = new Error(message);
      err.name = name;
      return zarno.fetchFailureText(err);
    }), cases);
    assert.deepEqual(texts, cases.map(([, , reason]) => REASONS[reason]));
  });

  it('fail with the Turkish reason and leave the engine\'s text in the console', async () => {
    const routes = [
      { match: /^https:\/\/svc\.example\/refused/, handle: (route) => route.abort('connectionrefused') },
      { match: /^https:\/\/svc\.example\/busy/, status: 503, json: {} },
      { match: /^https:\/\/svc\.example\/page/, body: '<html>bakım</html>', type: 'text/html' },
      { match: /^https:\/\/svc\.example\/data/, json: { ok: 1 } },
    ];
    const page = await openPage(browser, { storage: ACCEPTED, routes });
    try {
      const logged = [];
      page.page.on('console', (msg) => logged.push(msg.text()));
      const results = await page.page.evaluate(() => Promise.all(['refused', 'busy', 'page', 'data'].map((path) =>
        zarno.fetchJson('https://svc.example/' + path).then((json) => json, (err) => err.message))));
      assert.deepEqual(results, [REASONS.unknown, 'Sunucu hata yanıtı verdi (HTTP 503).', 'Sunucunun yanıtı okunamadı.', { ok: 1 }]);
      assert.ok(logged.some((line) => line.includes('Failed to fetch')), 'the engine\'s text is in the console: ' + logged.join(' | '));
    } finally {
      await page.close();
    }
  });
});

describe('confirmation dialog', () => {
  const dialog = () => s.page.evaluate(() => ({
    overlay: document.getElementById('confirm-overlay').style.display,
    title: document.getElementById('confirm-title').textContent,
    text: document.getElementById('confirm-text').textContent,
    ok: document.getElementById('confirm-ok-btn').textContent,
    okWidth: document.getElementById('confirm-ok-btn').style.width,
    cancel: document.getElementById('confirm-cancel-btn').style.display,
  }));
  const ask = (...args) => s.page.evaluate((a) => { window.__answer = zarno.showConfirm(...a); }, args);
  const answer = () => s.page.evaluate(() => window.__answer);

  it('resolves true on OK and false on cancel or the close icon, restoring the buttons each time', async () => {
    const initial = await dialog();
    for (const [button, expected] of [['#confirm-ok-btn', true], ['#confirm-cancel-btn', false], ['#close-confirm-modal', false]]) {
      await ask(HOSTILE[0], 'ARKADAŞI SİL');
      assert.deepEqual(await dialog(), { overlay: 'flex', title: 'ARKADAŞI SİL', text: HOSTILE[0], ok: 'ONAYLA', okWidth: '', cancel: '' });
      await s.page.click(button);
      assert.equal(await answer(), expected, button);
      assert.equal((await dialog()).overlay, 'none');
    }
    assert.deepEqual(Object.assign(await dialog(), { title: initial.title, text: initial.text }), initial);
  });

  it('alert-only shows one full-width "TAMAM" button; okText wins over it', async () => {
    await ask('Bilgi', 'ZARNO PACK GÜVENLİK ENGELİ', { alertOnly: true });
    assert.deepEqual(await dialog(), { overlay: 'flex', title: 'ZARNO PACK GÜVENLİK ENGELİ', text: 'Bilgi', ok: 'TAMAM', okWidth: '100%', cancel: 'none' });
    await s.page.click('#confirm-ok-btn');
    assert.equal(await answer(), true);
    assert.deepEqual((({ ok, okWidth, cancel }) => ({ ok, okWidth, cancel }))(await dialog()), { ok: 'ONAYLA', okWidth: '', cancel: '' });

    await ask('Emin misin?', undefined, { okText: 'SİL', alertOnly: true });
    assert.equal((await dialog()).ok, 'SİL');
    assert.equal((await dialog()).title, 'ONAY');
    await s.page.click('#confirm-ok-btn');
  });

  it('marks the OK of something that cannot be taken back as destructive, for that question only', async () => {
    const danger = () => s.page.evaluate(() => document.getElementById('confirm-ok-btn').classList.contains('accent-btn--danger'));
    await ask('Engellensin mi?', 'KULLANICIYI ENGELLE', { danger: true });
    assert.equal(await danger(), true);
    await s.page.click('#confirm-cancel-btn');
    assert.equal(await danger(), false);
    await ask('Emin misin?');
    assert.equal(await danger(), false);
    await s.page.click('#confirm-ok-btn');
  });

  it('falls back to the browser confirm when the overlay is missing', async () => {
    const got = await s.page.evaluate(async () => {
      const overlay = document.getElementById('confirm-overlay');
      overlay.remove();
      const seen = [];
      const original = window.confirm;
      window.confirm = (m) => { seen.push(m); return true; };
      const answerValue = await zarno.showConfirm('Silinsin mi?');
      window.confirm = original;
      document.body.appendChild(overlay);
      return { answerValue, seen };
    });
    assert.deepEqual(got, { answerValue: true, seen: ['Silinsin mi?'] });
  });
});

describe('session test and writer', () => {
  it('isOfflineSession: only a stored session without a token or marked offline counts', async () => {
    const cases = [
      [null, false],
      ['{"username":"a","token":"t","isOffline":false}', false],
      ['{"username":"a","token":"","isOffline":false}', true],
      ['{"username":"a","token":"t","isOffline":true}', true],
      ['{"username":"a"}', false],
      ['{bozuk', false],
      ['null', false],
    ];
    const got = await s.page.evaluate((inputs) => inputs.map((raw) => {
      if (raw === null) localStorage.removeItem('zarno-session'); else localStorage.setItem('zarno-session', raw);
      return zarno.isOfflineSession();
    }), cases.map((c) => c[0]));
    assert.deepEqual(got, cases.map((c) => c[1]));
  });

  it('saveSession stores the session, stamps it with the clock and moves the account to the end', async () => {
    const stored = await s.page.evaluate(() => {
      localStorage.setItem('zarno-saved-accounts', JSON.stringify([
        { username: 'ayse', token: 'old', credits: '1', isOffline: false },
        { username: 'Mehmet', token: 'm', credits: '5', isOffline: false },
      ]));
      const session = zarno.saveSession({ username: '  Ayse ', token: 'new', credits: 12 });
      return {
        session,
        stored: JSON.parse(localStorage.getItem('zarno-session')),
        stamp: localStorage.getItem('zarno-session-timestamp'),
        now: String(Date.now()),
        accounts: JSON.parse(localStorage.getItem('zarno-saved-accounts')).map((a) => a.username + ':' + a.token),
      };
    });
    const expected = { username: 'Ayse', token: 'new', credits: '12', isOffline: false };
    assert.deepEqual(stored.session, expected);
    assert.deepEqual(stored.stored, expected);
    assert.equal(stored.stamp, stored.now);
    assert.deepEqual(stored.accounts, ['Mehmet:m', 'Ayse:new']);
    await waitFor(() => s.host.sends('set-discord-activity').length > 0, 'presence text');
    assert.deepEqual(s.host.sends('set-discord-activity').at(-1).payload, { username: 'Ayse', details: 'Menüde Bekliyor' });
  });

  it('saveSession without a token field keeps the saved spelling and token of the same name', async () => {
    const got = await s.page.evaluate(() => {
      localStorage.setItem('zarno-saved-accounts', JSON.stringify([{ username: 'ZeYnEp', token: 'zt', credits: '7', isOffline: false }]));
      return zarno.saveSession({ username: 'zeynep' });
    });
    assert.deepEqual(got, { username: 'ZeYnEp', token: 'zt', credits: '7', isOffline: false });
  });

  it('saveSession refuses a session without a token or marked offline and stores nothing', async () => {
    for (const data of [{ username: 'Can', token: '' }, { username: 'Can', token: 't', isOffline: true }, { username: 'Yeni' }]) {
      const got = await s.page.evaluate((d) => {
        localStorage.removeItem('zarno-session');
        localStorage.setItem('zarno-saved-accounts', '[]');
        return { result: zarno.saveSession(d), session: localStorage.getItem('zarno-session'), accounts: localStorage.getItem('zarno-saved-accounts') };
      }, data);
      assert.deepEqual(got, { result: null, session: null, accounts: '[]' }, JSON.stringify(data));
      assert.equal((await toast()).text, 'Çevrimdışı oturum desteklenmiyor. Lütfen Zarno Web veya SSO ile giriş yapın.');
    }
  });
});
