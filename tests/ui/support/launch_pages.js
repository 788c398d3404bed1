// Shared pieces of the page tests of versions, launch and diagnostics: a signed-in page with the
// clipboard allowed, DOM clicks (hidden views included) and the current toast.
'use strict';

const { pageRunner } = require('./harness');

const SESSION = { username: 'Deniz', token: 'tok-1', credits: '10', isOffline: false };
const SIGNED_IN = { 'zarno-eula-accepted': 'true', 'zarno-session': SESSION };

// withPage(options, body): a settled page, signed in unless the options say otherwise, with the
// clipboard allowed and the file's default host answers under the test's own.
function signedInPageRunner(hooks, defaultAnswers = {}) {
  return pageRunner(hooks, {
    prepare: (options) => Object.assign({ storage: SIGNED_IN }, options, { answers: Object.assign({}, defaultAnswers, options.answers) }),
    permissions: ['clipboard-read', 'clipboard-write'],
  });
}

// Bridge messages arrive through an asynchronous binding; a round trip flushes them.
const flush = (s) => s.page.evaluate('0');

// Clicks through the DOM: the Play button lives on the home view, hidden while the console shows.
const press = (page, selector) => page.evaluate((sel) => document.querySelector(sel).click(), selector);

const toast = (page) => page.evaluate(() => {
  const el = document.getElementById('custom-toast');
  return el ? { text: el.querySelector('.custom-toast__text').textContent, type: el.dataset.type } : null;
});

module.exports = { SESSION, SIGNED_IN, signedInPageRunner, flush, press, toast };
