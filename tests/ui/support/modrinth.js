// Fake of the public Modrinth API v2 for page tests: answers searches and version lists from
// fixtures/modrinth.json, records every request, and can hold answers or answer differently per test.
'use strict';

const { loadJsonFixture } = require('./harness');

const HELD = Symbol('held');

class FakeModrinth {
  constructor() {
    this.fixture = loadJsonFixture('modrinth.json');
    this.requests = [];
    this.held = [];
    // Tests replace this: (url) => { status, json } | HELD | undefined (the fixture answer).
    this.override = () => undefined;
    this.routes = [
      { match: /^https:\/\/cdn\.modrinth\.com\/data\/[^/]+\/icon\.png$/, file: 'mod-icon.png' },
      { match: /^https:\/\/api\.modrinth\.com\//, handle: (route, url) => this.serve(route, new URL(url)) },
    ];
  }

  fixtureAnswer(url) {
    if (url.pathname === '/v2/search') {
      const facets = url.searchParams.get('facets') || '';
      const kind = (facets.match(/project_type:([a-z]+)/) || [])[1];
      const key = { mod: 'modSearch', shader: 'shaderSearch', resourcepack: 'resourcepackSearch' }[kind];
      if (!key) return { status: 400, json: { error: 'bad facets' } };
      return { status: 200, json: Object.assign({}, this.fixture[key], { offset: Number(url.searchParams.get('offset') || 0) }) };
    }
    if (/^\/v2\/project\/[^/]+\/version$/.test(url.pathname)) {
      return { status: 200, json: url.searchParams.has('loaders') ? this.fixture.modVersions : this.fixture.packVersions };
    }
    return { status: 404, json: { error: 'not_found' } };
  }

  async serve(route, url) {
    this.requests.push(url);
    const answer = this.override(url) ?? this.fixtureAnswer(url);
    if (answer === HELD) {
      this.held.push({ route, url });
      return undefined;
    }
    return this.fulfill(route, answer);
  }

  fulfill(route, { status = 200, json }) {
    return route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(json),
      headers: { 'Access-Control-Allow-Origin': '*' } });
  }

  // Answers a held request (by position) with its fixture answer or the given one.
  release(index, answer) {
    const { route, url } = this.held[index];
    return this.fulfill(route, answer || this.fixtureAnswer(url));
  }

  searches(kind = 'mod') {
    return this.requests.filter((u) => u.pathname === '/v2/search' && (u.searchParams.get('facets') || '').includes('project_type:' + kind));
  }
}

module.exports = { FakeModrinth, HELD };
