// Shared pieces of the page tests of versions, launch and diagnostics: a signed-in page with the
// clipboard allowed, DOM clicks (hidden views included) and the current toast.
'use strict';

const { launchBrowser, openPage } = require('./harness');

const SESSION = { username: 'Deniz', token: 'tok-1', credits: '10', isOffline: false };
const SIGNED_IN = { 'zarno-eula-accepted': 'true', 'zarno-session': SESSION };

// One browser per test file; withPage(options, body) opens a settled page and always closes it.
function pageRunner({ before, after }, defaultAnswers = {}) {
  let browser;
  before(async () => { browser = await launchBrowser(); });
  after(async () => { await browser.close(); });
  return async function withPage(options, body) {
    const answers = Object.assign({}, defaultAnswers, options.answers);
    const s = await openPage(browser, Object.assign({ storage: SIGNED_IN }, options, { answers }));
    try {
      await s.page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
      await s.settle();
      await body(s);
    } finally {
      await s.close();
    }
  };
}

// Bridge messages arrive through an asynchronous binding; a round trip flushes them.
const flush = (s) => s.page.evaluate('0');

// Clicks through the DOM: the Play button lives on the home view, hidden while the console shows.
const press = (page, selector) => page.evaluate((sel) => document.querySelector(sel).click(), selector);

const toast = (page) => page.evaluate(() => {
  const el = document.getElementById('custom-toast');
  return el ? { text: el.querySelector('.custom-toast__text').textContent, type: el.dataset.type } : null;
});

module.exports = { SESSION, SIGNED_IN, pageRunner, flush, press, toast };
