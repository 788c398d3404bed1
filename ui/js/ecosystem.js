/* Zarno Launcher ecosystem module: player profile, servers hub, optimiser, asset store, and the Java and
 * storage panes of the settings. Self-contained: it reaches the rest of the page only through the globals
 * of the page scripts in js/ (escapeHtml, html, showToast, showConfirm, isOfflineSession, and the shared
 * Modrinth and file-row helpers of the mods script) and window.electronAPI.
 *
 * Sections:
 *   A. Formatters          pure number and time texts
 *   B. Profile             access lock, loading, header, figures, overview, history, countdowns, tabs
 *   C. Realms              per-server statistics and the comparison
 *   D. Leaderboards        top 10 per category
 *   E. Servers hub         favourite servers, parallel pings, quick connect, home strip
 *   F. System optimiser    hardware preview and the one-click RAM and JVM recommendation
 *   G. Start-up            the module's public object and its timers */
(function () {
  'use strict';

  if (window.__zarnoEcosystemInitDone) return;
  window.__zarnoEcosystemInitDone = true;


  // ---- Mods, packs and media: shader and resource pack store, mod updater ----

  const ASSET_KINDS = {
    shader: { tab: 'shaders', folder: 'shaderpacks/', noun: 'shader paketi' },
    resourcepack: { tab: 'resourcepacks', folder: 'resourcepacks/', noun: 'kaynak paketi' },
  };
  const ASSET_STORE_LIMIT = '14';
  const assetStore = {
    shader: { mode: 'store', installed: [], hits: [], loading: false, error: '', seq: 0 },
    resourcepack: { mode: 'store', installed: [], hits: [], loading: false, error: '', seq: 0 },
  };
  let pendingModUpdates = [];

  function assetKindOfTab(tab) {
    return Object.keys(ASSET_KINDS).find((kind) => ASSET_KINDS[kind].tab === tab) || null;
  }

  async function refreshInstalledAssets(kind) {
    const instanceId = getActiveInstanceId();
    const answer = await callNative('getInstanceAssets', instanceId, kind);
    if (instanceId !== getActiveInstanceId()) return;
    const state = assetStore[kind];
    state.installed = Array.isArray(answer) ? answer.filter((f) => typeof f === 'string') : [];
    renderInstalledAssets(kind);
    renderAssetStore(kind);
  }

  function renderInstalledAssets(kind) {
    const state = assetStore[kind];
    setText('asset-count-' + kind, String(state.installed.length));
    const list = $('asset-installed-' + kind);
    if (!list) return;
    if (!state.installed.length) {
      setHtml(list, emptyStateHtml({ icon: 'fa-box-open', title: 'Bu profilde yüklü ' + ASSET_KINDS[kind].noun + ' yok',
        text: 'Modrinth Mağaza sekmesinden tek tıkla kurabilirsiniz.' }));
      return;
    }
    setHtml(list, state.installed.map((file) => installedFileRowHtml(file, ZIP_SUFFIX)));
  }

  function isAssetInstalled(kind, hit) {
    const slug = String(hit.slug ?? '').toLowerCase();
    return !!slug && assetStore[kind].installed.some((file) => file.toLowerCase().includes(slug));
  }

  function renderAssetStore(kind) {
    const box = $('asset-store-' + kind);
    const state = assetStore[kind];
    if (!box) return;
    if (state.loading) {
      setHtml(box, emptyStateHtml({ icon: 'fa-spinner fa-spin', title: 'Modrinth taranıyor...' }));
    } else if (state.error) {
      setHtml(box, emptyStateHtml({ icon: 'fa-plug-circle-xmark', title: 'Modrinth bağlantısı kurulamadı', text: state.error }));
    } else if (!state.hits.length) {
      setHtml(box, emptyStateHtml({ icon: 'fa-ghost', title: 'Sonuç bulunamadı' }));
    } else {
      setHtml(box, state.hits.map((hit, i) => {
        const installed = isAssetInstalled(kind, hit);
        const tags = [{ text: ASSET_KINDS[kind].folder, cls: 'mr-tag--loader' }];
        const action = installed
          ? html`<button class="ghost-btn mr-installed-btn" data-asset-installed type="button"><i class="fa-solid fa-check"></i> Yüklü</button>`
          : html`<button class="accent-btn" data-asset-install type="button"><i class="fa-solid fa-download"></i> Kur</button>`;
        return modrinthCardHtml(hit, i, { fallbackTitle: 'Paket', tags, action });
      }));
    }
  }

  async function searchAssetStore(kind) {
    const state = assetStore[kind];
    const seq = ++state.seq;
    const query = String($('asset-search-' + kind)?.value ?? '').trim();
    state.loading = true;
    renderAssetStore(kind);
    try {
      const data = await modrinthGet('/search', {
        query,
        limit: ASSET_STORE_LIMIT,
        index: query ? 'relevance' : 'downloads',
        facets: JSON.stringify([['project_type:' + kind]]),
      });
      if (seq !== state.seq) return;
      state.hits = Array.isArray(data?.hits) ? data.hits.filter((h) => h && typeof h === 'object') : [];
      state.error = '';
    } catch (err) {
      if (seq !== state.seq) return;
      state.hits = [];
      state.error = err?.message || 'İnternet bağlantınızı kontrol edip tekrar deneyin.';
    }
    state.loading = false;
    renderAssetStore(kind);
  }

  async function installAsset(kind, hit, button) {
    const instanceId = getActiveInstanceId();
    const title = hit.title || hit.slug || 'Paket';
    const original = button.innerHTML;
    button.disabled = true;
    button.textContent = 'İndiriliyor...';
    try {
      const versions = await modrinthGet('/project/' + encodeURIComponent(hit.slug || hit.project_id || '') + '/version');
      const file = Array.isArray(versions) && versions.length ? pickModrinthFile(versions[0], '.zip') : null;
      if (!file || !file.url || !file.filename) throw new Error('Geçerli .zip sürümü bulunamadı.');
      const res = await callNative('installInstanceAsset', instanceId, kind, String(file.url), String(file.filename));
      if (!res || !res.success) throw new Error((res && res.error) || 'Kurulum başarısız');
      showToast(title + ' (' + (res.filename || file.filename) + ') kuruldu!');
      await refreshInstalledAssets(kind);
    } catch (err) {
      showToast(err?.message || 'Kurulum hatası', 'error');
      button.disabled = false;
      button.innerHTML = original;
    }
  }

  async function toggleAsset(kind, file, enable, input) {
    input.disabled = true;
    const res = await callNative('toggleInstanceAsset', getActiveInstanceId(), kind, file, enable);
    if (!res || !res.success) showToast('Durum güncellenemedi: ' + answerMessage(res, 'Hata'), 'error');
    await refreshInstalledAssets(kind);
  }

  async function deleteAsset(kind, file) {
    const res = await callNative('deleteInstanceAsset', getActiveInstanceId(), kind, file);
    if (res && res.success) showToast(fileLabel(file, ZIP_SUFFIX) + ' kaldırıldı.');
    else showToast('Paket silinemedi: ' + answerMessage(res, 'Hata'), 'error');
    await refreshInstalledAssets(kind);
  }

  // quiet: only the buttons and lists (at start nothing is searched yet).
  function setAssetMode(kind, mode, quiet = false) {
    const state = assetStore[kind];
    state.mode = mode === 'installed' ? 'installed' : 'store';
    document.querySelectorAll('[data-asset-kind="' + kind + '"][data-asset-mode]').forEach((btn) => {
      btn.classList.toggle('active', btn.dataset.assetMode === state.mode);
    });
    const store = $('asset-store-' + kind);
    const installed = $('asset-installed-' + kind);
    if (store) store.style.display = state.mode === 'store' ? '' : 'none';
    if (installed) installed.style.display = state.mode === 'installed' ? '' : 'none';
    if (!quiet && state.mode === 'store' && !state.hits.length && !state.loading) searchAssetStore(kind);
  }

  function onAssetStoreTabShown(tab) {
    const kind = assetKindOfTab(tab);
    if (!kind) return;
    refreshInstalledAssets(kind);
    const state = assetStore[kind];
    if (!state.hits.length && !state.loading) searchAssetStore(kind);
  }

  function hideModUpdateBanner() {
    const banner = $('mods-update-banner');
    if (banner) banner.style.display = 'none';
  }

  async function withBusyLabel(button, label, work) {
    const original = button ? button.innerHTML : '';
    if (button) {
      button.disabled = true;
      button.textContent = label;
    }
    try {
      return await work();
    } finally {
      if (button) {
        button.disabled = false;
        button.innerHTML = original;
      }
    }
  }

  async function checkModUpdatesNow(silent) {
    const ctx = getModsTargetContext();
    const instanceId = getActiveInstanceId();
    const res = await withBusyLabel($('btn-check-mod-updates'), 'Taranıyor...',
      () => callNative('checkModUpdates', instanceId, ctx.version, ctx.loader));
    if (instanceId !== getActiveInstanceId()) return;
    if (!res || typeof res !== 'object' || res.success === false) {
      if (!silent) showToast('Mod güncelleme kontrolü başarısız oldu.', 'error');
      return;
    }
    const updates = Array.isArray(res.updates) ? res.updates.filter((u) => u && typeof u === 'object') : [];
    const checked = Number(res.checkedCount) || 0;
    pendingModUpdates = updates;
    if (updates.length) {
      setText('mods-update-banner-text', updates.length + ' mod güncellemesi var (' + checked + ' mod tarandı) → Tek tıkla güncelleyebilirsiniz');
      const banner = $('mods-update-banner');
      if (banner) banner.style.display = '';
      if (!silent) showToast(updates.length + ' mod için yeni Modrinth sürümü bulundu!');
    } else {
      hideModUpdateBanner();
      if (!silent) showToast('Tüm modlar güncel! (' + checked + ' mod kontrol edildi)');
    }
  }

  async function applyPendingModUpdates() {
    if (!pendingModUpdates.length) return;
    const updates = pendingModUpdates;
    const res = await withBusyLabel($('btn-apply-mod-updates'), 'Güncelleniyor...',
      () => callNative('applyModUpdates', getActiveInstanceId(), updates));
    if (!res || typeof res !== 'object' || (res.success === false && res.updatedCount === undefined)) {
      showToast('Mod güncellenirken hata oluştu.', 'error');
      return;
    }
    pendingModUpdates = [];
    hideModUpdateBanner();
    refreshInstalledModsList();
    const updated = Number(res.updatedCount) || 0;
    const failed = Array.isArray(res.failed) ? res.failed.length : Number(res.failed) || 0;
    if (failed > 0) showToast(updated + ' mod güncellendi, ' + failed + ' mod güncellenemedi.', 'warning');
    else showToast(updated + ' mod başarıyla en güncel sürüme yükseltildi!');
  }

  function onModManagerOpened(instance, ctx, isProtected) {
    hideModUpdateBanner();
    pendingModUpdates = [];
    for (const state of Object.values(assetStore)) {
      state.hits = [];
      state.error = '';
      state.loading = false;
      state.seq += 1;
    }
    Promise.all(Object.keys(ASSET_KINDS).map(refreshInstalledAssets)).then(() => {
      if (isProtected) searchAssetStore('shader');
      else checkModUpdatesNow(true);
    });
  }

  function onAssetPanelClick(kind, e) {
    const row = e.target.closest('[data-file-remove]')?.closest('[data-file]');
    if (row) {
      deleteAsset(kind, row.dataset.file);
      return;
    }
    const card = e.target.closest('[data-hit-index]');
    const hit = card ? assetStore[kind].hits[Number(card.dataset.hitIndex)] : null;
    if (!hit) return;
    const install = e.target.closest('[data-asset-install]');
    if (install) installAsset(kind, hit, install);
    else if (e.target.closest('[data-asset-installed]')) showToast('Bu paket zaten yüklü.', 'info');
  }

  function initAssetStore() {
    if (!$('mods-manager-overlay')) return;
    for (const kind of Object.keys(ASSET_KINDS)) {
      const panel = $('mods-panel-' + ASSET_KINDS[kind].tab);
      if (!panel) continue;
      panel.addEventListener('click', (e) => onAssetPanelClick(kind, e));
      panel.addEventListener('change', (e) => {
        const input = e.target.closest('[data-file-toggle]');
        const row = input?.closest('[data-file]');
        if (row) toggleAsset(kind, row.dataset.file, input.checked, input);
      });
      $('asset-search-' + kind)?.addEventListener('keydown', (e) => { if (e.key === 'Enter') searchAssetStore(kind); });
      setAssetMode(kind, 'store', true);
    }
    document.querySelectorAll('[data-asset-search]').forEach((btn) => btn.addEventListener('click', () => searchAssetStore(btn.dataset.assetSearch)));
    document.querySelectorAll('[data-asset-folder]').forEach((btn) => btn.addEventListener('click', () => {
      callNative('openAssetFolder', getActiveInstanceId(), btn.dataset.assetFolder);
    }));
    document.querySelectorAll('[data-asset-kind][data-asset-mode]').forEach((btn) => btn.addEventListener('click', () => {
      setAssetMode(btn.dataset.assetKind, btn.dataset.assetMode);
    }));
    $('btn-check-mod-updates')?.addEventListener('click', () => checkModUpdatesNow(false));
    $('btn-apply-mod-updates')?.addEventListener('click', applyPendingModUpdates);
  }

  window.__onModManagerOpened = onModManagerOpened;
  window.__onAssetStoreTabShown = onAssetStoreTabShown;
  window.checkModUpdatesNow = checkModUpdatesNow;
  window.__zarnoEcosystem = Object.assign(window.__zarnoEcosystem || {}, { checkModUpdatesNow });

  const api = () => window.electronAPI || {};
  const byId = (id) => document.getElementById(id);
  const num = (value) => { const n = Number(value); return Number.isFinite(n) ? n : 0; };
  const DEFAULT_PORT = 25565;
  const OFFLINE_TOAST = 'Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.';

  /* ---------------- A. Formatters ---------------- */

  const grouped = (n) => Math.round(num(n)).toLocaleString('tr-TR');

  function compact(value) {
    const n = num(value);
    if (n >= 1e9) return (n / 1e9).toFixed(2).replace(/\.00$/, '') + 'B';
    if (n >= 1e6) return (n / 1e6).toFixed(2).replace(/\.00$/, '') + 'M';
    if (n >= 1e3) return (n / 1e3).toFixed(1).replace(/\.0$/, '') + 'K';
    return grouped(n);
  }

  function playtime(minutes) {
    const total = Math.max(0, Math.floor(num(minutes)));
    const h = Math.floor(total / 60);
    const m = total % 60;
    if (h > 0) return m > 0 ? h + 's ' + m + 'dk' : h + 's';
    return m + ' dk';
  }

  function dateTime(ms) {
    if (!num(ms)) return '—';
    return new Date(num(ms)).toLocaleString('tr-TR', { day: '2-digit', month: '2-digit', year: 'numeric', hour: '2-digit', minute: '2-digit' })
      .replace(',', '');
  }

  function timeLeft(expiresAt, now) {
    const left = Math.floor((num(expiresAt) - now) / 1000);
    if (left <= 0) return 'Süresi Doldu';
    const d = Math.floor(left / 86400);
    const h = Math.floor((left % 86400) / 3600);
    const m = Math.floor((left % 3600) / 60);
    const s = left % 60;
    if (d > 0) return d + 'g ' + h + 's ' + m + 'dk';
    if (h > 0) return h + 's ' + m + 'dk ' + s + 'sn';
    return m + 'dk ' + s + 'sn';
  }

  function shortLeft(expiresAt, now) {
    const left = num(expiresAt) - now;
    if (left <= 0) return 'Bitti';
    if (left >= 86400000) return Math.floor(left / 86400000) + 'g';
    if (left >= 3600000) return Math.floor(left / 3600000) + 's';
    return Math.max(1, Math.floor(left / 60000)) + 'dk';
  }

  function sessionLength(seconds) {
    const total = Math.max(0, Math.floor(num(seconds)));
    if (total === 0) return 'Launcher Oturumu';
    if (total < 60) return total + ' sn';
    if (total >= 3600) return Math.floor(total / 3600) + 's ' + Math.floor((total % 3600) / 60) + 'dk';
    return Math.floor(total / 60) + ' dk';
  }

  const kd = (kills, deaths) => (num(deaths) > 0 ? (num(kills) / num(deaths)).toFixed(2) : String(num(kills)));
  const winRate = (wins, losses) => (num(wins) + num(losses) > 0 ? Math.round(num(wins) * 100 / (num(wins) + num(losses))) : 0);

  /* ---------------- B. Profile ---------------- */

  const SKILLS = [
    ['FARMING', 'Çiftçilik'], ['MINING', 'Madencilik'], ['COMBAT', 'Savaş'], ['FORAGING', 'Odunculuk'], ['FISHING', 'Balıkçılık'],
    ['ENCHANTING', 'Büyücülük'], ['ALCHEMY', 'Simya'], ['CARPENTRY', 'Marangozluk'], ['TAMING', 'Evcilleştirme'],
  ];
  const PROFILE_TABS = [['overview', 'Genel Bakış', 'fa-chart-pie'], ['servers', 'Sunucular', 'fa-server'],
    ['leaderboards', 'Sıralamalar', 'fa-trophy'], ['history', 'Geçmiş', 'fa-clock-rotate-left']];

  const state = {
    profile: null,
    tab: 'overview',
    realm: 'all',
    lbCategory: 'money',
    lastUser: '',
    pendingUser: '',
    locked: false,
    opening: false,
    servers: [],
    pings: new Map(),
  };

  function currentUser() {
    for (const id of ['home-spotlight-username', 'profile-card-name-home']) {
      const name = (byId(id)?.textContent || '').trim();
      if (name && !['oyuncu', 'misafir', 'mi̇safi̇r'].includes(name.toLocaleLowerCase('tr-TR'))) return name;
    }
    return '';
  }

  const offline = () => typeof isOfflineSession === 'function' && isOfflineSession();

  function ensureProfileSkeleton() {
    const root = byId('survival-profile-root');
    if (!root || byId('sp-main')) return root;
    root.innerHTML = html`
      <div id="sp-lock-card" class="sp-lock-card" style="display: none;">
        <i class="fa-solid fa-lock sp-lock-card__icon"></i>
        <h3>Profil Sistemi Çevrimdışı Modda Devre Dışı</h3>
        <p>Oyuncu profili, sunucu istatistikleri ve sıralamalar yalnızca Zarno hesabıyla giriş yapıldığında görünür.</p>
        <div class="sp-lock-card__actions">
          <button id="sp-lock-login-btn" class="accent-btn" type="button">Zarno Hesabı ile Giriş Yap</button>
          <button id="sp-lock-home-btn" class="ghost-btn" type="button">Ana Sayfaya Dön</button>
        </div>
      </div>
      <div id="sp-main" class="sp-main">
        <div class="sp-header">
          <img id="sp-avatar" class="sp-header__avatar" src="logo.png" alt="">
          <div class="sp-header__body">
            <div id="sp-name" class="sp-header__name">—</div>
            <div class="sp-header__pills">
              <span id="sp-online-pill" class="sp-pill">Çevrimdışı</span>
              <span id="sp-rank-pill" class="sp-pill sp-pill--accent">Oyuncu</span>
              <span id="sp-prog-pill" class="sp-pill sp-pill--gold" style="display: none;"></span>
              <span id="sp-updated" class="sp-pill sp-pill--muted">Canlı MySQL</span>
            </div>
          </div>
        </div>
        <div id="sp-sync-notice" class="sp-notice" style="display: none;"><i class="fa-solid fa-circle-info"></i>
          Survival sunucusunda henüz verin yok. Sunucuya giriş yaptığında istatistiklerin burada görünür.</div>
        <div class="sp-tabs">${PROFILE_TABS.map(([key, label, icon]) => html`
          <button class="eco-tab-btn" data-sp-tab="${key}" type="button"><i class="fa-solid ${icon}"></i> ${label}</button>`)}
        </div>
        <div id="sp-top-figures" class="sp-figures">
          ${figureCard('Kredi', 'sp-credits', 'sp-coins-line', 'fa-coins')}
          ${figureCard('Survival Para', 'sp-money', 'sp-worth', 'fa-sack-dollar')}
          ${figureCard('Kristal (Shard)', 'sp-shards', 'sp-bounty', 'fa-gem')}
          ${figureCard('Maceracı Seviyesi', 'sp-level', 'sp-skill-avg', 'fa-star')}
        </div>
        <div id="sp-pane-overview" class="sp-pane">
          <div class="sp-columns">
            <div class="sp-card"><div class="sp-card__title">Survival Özeti</div><div id="sp-overview-list" class="sp-list"></div></div>
            <div class="sp-stack">
              <div class="sp-card"><div class="sp-card__title">Beceriler</div><div id="sp-skills" class="sp-skills"></div></div>
              <div class="sp-card"><div class="sp-card__title">Ceza Sicili</div><div id="sp-punishments" class="sp-rows"></div></div>
            </div>
          </div>
        </div>
        <div id="sp-pane-servers" class="sp-pane" style="display: none;">
          <div class="sp-realm-bar"><span id="sp-realm-badge" class="sp-pill sp-pill--accent"></span><div id="sp-realm-chips" class="sp-chips"></div></div>
          <div id="sp-realm-body"></div>
        </div>
        <div id="sp-pane-leaderboards" class="sp-pane" style="display: none;">
          <div id="sp-lb-categories" class="sp-chips">${LB_CATEGORIES.map(([key, label]) => html`
            <button class="sp-chip" data-lb-cat="${key}" type="button">${label}</button>`)}</div>
          <div id="sp-lb-myrank" class="sp-lb-myrank"></div>
          <div id="sp-lb-podium" class="sp-lb-podium"></div>
          <div id="sp-lb-list" class="sp-rows"></div>
          <div id="sp-lb-status" class="sp-empty" style="display: none;"></div>
        </div>
        <div id="sp-pane-history" class="sp-pane" style="display: none;">
          <div class="sp-card"><div class="sp-card__title">Giriş Geçmişi</div><div id="sp-history" class="sp-rows"></div></div>
        </div>
      </div>`.toString();
    root.addEventListener('click', onProfileClick);
    root.addEventListener('keydown', onRealmKey);
    showProfileTab(state.tab);
    return root;
  }

  function figureCard(label, valueId, subId, icon) {
    return html`<div class="sp-figure"><div class="sp-figure__label"><i class="fa-solid ${icon}"></i> ${label}</div>
      <div id="${valueId}" class="sp-figure__value">—</div><div id="${subId}" class="sp-figure__sub">—</div></div>`;
  }

  function ensureEconomyStrip() {
    const box = byId('account-popover-economy');
    if (!box || byId('acc-econ-open-profile')) return;
    box.innerHTML = html`
      <button id="acc-econ-open-profile" class="eco-strip" type="button" style="display: none;">
        <img id="acc-econ-avatar" class="eco-strip__avatar" src="logo.png" alt="">
        <span class="eco-strip__figures">
          <span><i class="fa-solid fa-coins"></i> <b id="acc-econ-credits">0 Kr</b></span>
          <span><i class="fa-solid fa-sack-dollar"></i> <b id="acc-econ-money">$0</b></span>
          <span><i class="fa-solid fa-gem"></i> <b id="acc-econ-shards">0</b></span>
        </span>
        <span id="acc-econ-rank" class="eco-strip__rank"></span>
        <span class="eco-strip__chips">
          <span id="acc-chip-level" class="eco-chip" style="display: none;"></span>
          <span id="acc-chip-vip" class="eco-chip eco-chip--gold" style="display: none;"></span>
          <span id="acc-chip-claim" class="eco-chip eco-chip--warn" style="display: none;"></span>
        </span>
      </button>`.toString();
    byId('acc-econ-open-profile').addEventListener('click', () => openSurvivalProfileModal('overview'));
  }

  function setLockedUi(locked) {
    ensureProfileSkeleton();
    ensureEconomyStrip();
    setDisplay('sp-lock-card', locked ? '' : 'none');
    setDisplay('sp-main', locked ? 'none' : '');
    const opener = byId('survival-profile-toggle-btn');
    if (opener) {
      opener.classList.toggle('is-offline-locked', locked);
      if (locked) {
        opener.setAttribute('aria-disabled', 'true');
        opener.title = 'Profil sistemi çevrimdışı modda devre dışıdır';
      } else {
        opener.removeAttribute('aria-disabled');
        opener.removeAttribute('title');
      }
      const icon = opener.querySelector('i');
      if (icon) icon.className = 'fa-solid ' + (locked ? 'fa-lock' : 'fa-id-badge');
    }
  }

  function setDisplay(id, value) { const el = byId(id); if (el) el.style.display = value; }

  const FIGURE_IDS = ['acc-econ-credits', 'acc-econ-money', 'acc-econ-shards',
    'sp-credits', 'sp-money', 'sp-worth', 'sp-shards', 'sp-bounty', 'sp-level', 'sp-skill-avg'];
  // Header texts while locked, and the neutral ones an unlocked view shows until a profile arrives.
  const LOCKED_HEADER = { 'sp-name': 'Çevrimdışı Mod', 'sp-online-pill': 'Devre Dışı', 'sp-rank-pill': 'Çevrimdışı',
    'sp-updated': 'Çevrimdışı', 'sp-coins-line': 'Çevrimdışı modda gizli' };
  const BLANK_HEADER = { 'sp-name': '—', 'sp-online-pill': 'Çevrimdışı', 'sp-rank-pill': 'Oyuncu', 'sp-updated': 'Canlı MySQL', 'sp-coins-line': '—' };
  const setTexts = (texts) => Object.entries(texts).forEach(([id, value]) => setText(id, value));

  function clearProfileStateOnOffline() {
    state.profile = null;
    state.lastUser = '';
    state.realm = 'all';
    state.locked = true;
    setLockedUi(true);
    ['acc-econ-open-profile', 'acc-chip-vip', 'acc-chip-claim', 'acc-chip-level', 'sp-prog-pill'].forEach((id) => setDisplay(id, 'none'));
    setText('acc-econ-rank', 'Çevrimdışı modda devre dışı');
    setTexts(LOCKED_HEADER);
    FIGURE_IDS.forEach((id) => setText(id, '—'));
    ['sp-overview-list', 'sp-skills', 'sp-punishments', 'sp-history', 'sp-realm-chips', 'sp-realm-body', 'sp-lb-podium', 'sp-lb-list', 'sp-lb-myrank']
      .forEach((id) => setHtml(byId(id), ''));
    if (byId('view-profile')?.classList.contains('active') && typeof clickTab === 'function') clickTab('home');
  }

  function syncProfileAccess(shouldFetch) {
    if (offline()) {
      clearProfileStateOnOffline();
      return false;
    }
    if (state.locked) setTexts(BLANK_HEADER);
    state.locked = false;
    setLockedUi(false);
    if (shouldFetch) loadSurvivalProfile(true);
    return true;
  }

  async function loadSurvivalProfile(force) {
    if (!syncProfileAccess(false)) return;
    const user = currentUser();
    if (!user || typeof api().getSurvivalProfile !== 'function') return;
    let answer;
    state.pendingUser = user;
    try {
      answer = await api().getSurvivalProfile(user, !!force);
    } catch (err) {
      console.error('[Zarno] profile failed:', err);
      return;
    } finally {
      if (state.pendingUser === user) state.pendingUser = '';
    }
    // The account may have changed while the answer was on its way.
    if (!sameName(currentUser(), user)) return;
    if (answer && answer.offlineBlocked) { clearProfileStateOnOffline(); return; }
    if (!answer || !answer.success) return;
    state.profile = answer;
    state.lastUser = user;
    renderProfile();
  }

  function openSurvivalProfileModal(tab) {
    if (offline()) { lockWithToast(); return; }
    // The opener is a nav tab: clicking it shows the view; its own listener must not load a second time.
    state.opening = true;
    try {
      if (typeof clickTab === 'function') clickTab('profile');
    } finally {
      state.opening = false;
    }
    onProfileOpened(tab);
  }

  function onProfileOpened(tab) {
    hideAccountPopover();
    showProfileTab(tab || 'overview');
    setTimeout(() => syncSkinViewersActiveState(), 60);
    loadSurvivalProfile(false);
  }

  function showProfileTab(tab) {
    state.tab = tab === 'survival' || !PROFILE_TABS.some(([key]) => key === tab) ? 'overview' : tab;
    document.querySelectorAll('.eco-tab-btn').forEach((btn) => btn.classList.toggle('active', btn.dataset.spTab === state.tab));
    PROFILE_TABS.forEach(([key]) => setDisplay('sp-pane-' + key, key === state.tab ? '' : 'none'));
    setDisplay('sp-top-figures', state.tab === 'servers' ? 'none' : '');
    if (state.tab === 'servers') renderRealms();
    if (state.tab === 'leaderboards') loadSurvivalLeaderboard(state.lbCategory, false);
  }

  const survivalOf = (p) => (p && typeof p.survival === 'object' && p.survival) || {};
  const webOf = (p) => (p && typeof p.web === 'object' && p.web) || {};

  function renderProfile() {
    const p = state.profile;
    if (!p) return;
    ensureProfileSkeleton();
    const s = survivalOf(p);
    const w = webOf(p);
    const name = String(p.username || state.lastUser);
    const level = num(s.survivalLevel);

    // Account popover.
    ensureEconomyStrip();
    setDisplay('acc-econ-open-profile', '');
    const avatar48 = byId('acc-econ-avatar');
    if (avatar48) avatar48.src = avatarUrl('avatar', name, 48);
    setText('acc-econ-credits', grouped(w.rawCredits) + ' Kr');
    setText('acc-econ-money', '$' + compact(s.balanceMoney));
    setText('acc-econ-shards', compact(s.balanceShards));
    setText('acc-econ-rank', (s.progressionRank ? s.progressionRank + ' · ' : '') + 'Lv. ' + level + ' · Ekonomi & Top 10');
    setText('acc-chip-level', s.progressionRank ? s.progressionRank + ' · Lv.' + level : 'Lv. ' + level + ' Survival');
    setDisplay('acc-chip-level', '');

    // Header.
    const avatar64 = byId('sp-avatar');
    if (avatar64) avatar64.src = avatarUrl('avatar', name, 64);
    setText('sp-name', name);
    setText('sp-online-pill', s.online ? "Survival 26.2'de Çevrimiçi" : 'Çevrimdışı');
    byId('sp-online-pill')?.classList.toggle('sp-pill--online', !!s.online);
    setText('sp-rank-pill', s.rankDisplay || w.role || 'Oyuncu');
    setText('sp-prog-pill', s.progressionRank || '');
    setDisplay('sp-prog-pill', s.progressionRank ? '' : 'none');
    setText('sp-updated', num(s.updatedAt) ? 'Senkron: ' + dateTime(s.updatedAt) : 'Canlı MySQL');
    setDisplay('sp-sync-notice', p.synced === false ? '' : 'none');

    // Top figures.
    setText('sp-credits', num(w.rawCredits).toLocaleString('tr-TR', { minimumFractionDigits: 2, maximumFractionDigits: 2 }));
    setText('sp-coins-line', w.coins !== undefined && w.coins !== null
      ? 'Site Coin: ' + grouped(w.coins) + ' · Seri: ' + num(w.dailyStreak) + 'g' : 'Web / Mağaza Bakiyesi');
    setText('sp-money', '$' + compact(s.balanceMoney));
    setText('sp-worth', 'Toplam Satış: $' + compact(s.lifetimeWorth));
    setText('sp-shards', compact(s.balanceShards));
    setText('sp-bounty', 'Aktif Ödül (Bounty): $' + compact(s.bountyAmount));
    setText('sp-level', 'Lv. ' + level);
    setText('sp-skill-avg', 'Beceri Ortalaması: ' + num(s.skillAverage).toFixed(1));

    renderOverview(p, s, w);
    renderSkills(s);
    renderPunishments(p.punishments);
    renderHistory(p.loginHistory);
    tickCountdowns();
    if (state.tab === 'servers') renderRealms();
  }

  function renderOverview(p, s, w) {
    const wins = num(s.duelWins);
    const losses = num(s.duelLosses);
    const rows = [
      ['Ana Rütbe', s.rankDisplay || w.role || 'Oyuncu', ''],
      ['İlerleme Rütbesi', s.progressionRank || 'Başlangıç', ''],
      ['VIP Kademesi', s.vipTier || 'Standart', 'sp-vip-line'],
      ['Lonca', s.guildName ? '[' + s.guildName + '] · Lv. ' + (num(s.guildLevel) || 1) + ' · ' + (s.guildRole || '—') : 'Lonca Yok', ''],
      ['Arazi', num(s.claimsCount) + ' Arazi · ' + grouped(s.claimBlocksRemaining) + ' blok', 'sp-claim-line'],
      ['PvP', num(s.pvpKills) + ' / ' + num(s.pvpDeaths) + ' (' + kd(s.pvpKills, s.pvpDeaths) + ' K/D)', ''],
      ['Düello', (num(s.duelSeasonalElo) || 1000) + ' ELO · ' + (s.duelTier || 'Unranked'),
        '', wins + 'G / ' + losses + 'M (%' + winRate(wins, losses) + ') · Seri ' + num(s.duelWinStreak)],
      ['Dünya & Süre', (s.lastWorld || 'Orman') + ' · ' + playtime(s.playtimeMinutes || w.launcherPlaytimeMinutes), ''],
      ['Bloklar', 'Kırılan: ' + grouped(s.blocksBroken) + ' · Koyulan: ' + grouped(s.blocksPlaced) + ' · Yaratık: ' + grouped(s.mobKills), ''],
    ];
    setHtml(byId('sp-overview-list'), rows.map(([label, value, lineId, extra]) => html`
      <div class="sp-list__row"><span class="sp-list__label">${label}</span>
        <span class="sp-list__value">${value}${extra ? html`<small>${extra}</small>` : ''}${lineId ? html`<small id="${lineId}"></small>` : ''}</span></div>`));
  }

  function renderSkills(s) {
    const levels = (s.skills && typeof s.skills === 'object') ? s.skills : {};
    setHtml(byId('sp-skills'), SKILLS.map(([key, label]) => {
      const level = num(levels[key]);
      const pct = Math.min(100, Math.max(4, Math.round(level / 50 * 100)));
      return html`<div class="sp-skill" data-skill="${key}"><div class="sp-skill__head"><span>${label}</span><b>Lv. ${level}</b></div>
        <div class="sp-bar"><div class="sp-bar__fill" style="width: ${pct}%"></div></div></div>`;
    }));
  }

  function renderPunishments(list) {
    const items = Array.isArray(list) ? list : [];
    if (!items.length) {
      setHtml(byId('sp-punishments'), html`<div class="sp-empty sp-empty--ok"><i class="fa-solid fa-shield-halved"></i>
        Sicil Temiz — Aktif Ban, Mute veya Jail Cezası Bulunmuyor</div>`);
      return;
    }
    setHtml(byId('sp-punishments'), items.map((item) => html`
      <div class="sp-row"><div class="sp-row__main"><b>${item.type} · ${item.source}</b>
        <span>${item.reason || 'Sebep belirtilmedi'}</span>
        <small>Yetkili: ${item.staff || 'Console'} · Tarih: ${dateTime(item.issuedAt)}</small></div>
        <span class="sp-pill sp-pill--danger" data-expires="${num(item.expiresAt)}">${num(item.expiresAt) > 0 ? timeLeft(item.expiresAt, Date.now()) : 'Kalıcı'}</span></div>`));
  }

  function renderHistory(list) {
    const items = Array.isArray(list) ? list : [];
    if (!items.length) {
      setHtml(byId('sp-history'), html`<div class="sp-empty">Henüz kaydedilmiş giriş geçmişi yok.</div>`);
      return;
    }
    setHtml(byId('sp-history'), items.map((item) => html`
      <div class="sp-row"><div class="sp-row__main"><b>${dateTime(item.loginAt)}</b>
        <span><i class="fa-solid fa-earth-europe"></i> ${item.worldName || 'world'}
          ${item.usedZarnoLauncher ? html`<span class="sp-pill sp-pill--accent">Zarno Launcher</span>` : ''}</span></div>
        <div class="sp-row__side"><b>${num(item.logoutAt) ? sessionLength(item.durationSeconds) : 'Aktif Oturum'}</b><small>${item.maskedIp || ''}</small></div></div>`));
  }

  // Runs every second; the texts depend only on the data and the clock.
  function tickCountdowns() {
    if (state.locked || !state.profile) return;
    const now = Date.now();
    const s = survivalOf(state.profile);
    const w = webOf(state.profile);
    const vipExpiry = num(s.vipExpiresAt) || num(w.roleExpiryAt);
    const vipChip = byId('acc-chip-vip');
    if (vipExpiry) {
      setText('sp-vip-line', timeLeft(vipExpiry, now) === 'Süresi Doldu' ? 'Süresi Doldu' : timeLeft(vipExpiry, now) + ' kaldı');
      setText('acc-chip-vip', (s.vipTier || 'VIP') + ' · ' + shortLeft(vipExpiry, now));
      if (vipChip) vipChip.title = vipExpiry > now ? 'Kalan VIP Süresi: ' + timeLeft(vipExpiry, now) : 'VIP Süresi Doldu';
      setDisplay('acc-chip-vip', '');
    } else if (s.vipTier) {
      setText('sp-vip-line', 'Süresiz');
      setText('acc-chip-vip', s.vipTier);
      if (vipChip) vipChip.removeAttribute('title');
      setDisplay('acc-chip-vip', '');
    } else {
      setText('sp-vip-line', 'Aktif VIP Yok');
      setDisplay('acc-chip-vip', 'none');
    }
    const claimAt = num(s.nearestClaimExpireAt);
    const claimLine = byId('sp-claim-line');
    const hours = (claimAt - now) / 3600000;
    if (claimAt) {
      setText('sp-claim-line', timeLeft(claimAt, now) === 'Süresi Doldu' ? 'Süresi Doldu' : timeLeft(claimAt, now) + ' kaldı');
      claimLine?.classList.toggle('is-danger', hours < 48);
      claimLine?.classList.toggle('is-ok', hours >= 48);
    } else {
      setText('sp-claim-line', '—');
      claimLine?.classList.remove('is-danger', 'is-ok');
    }
    const showClaimChip = claimAt && hours > 0 && hours < 48;
    setText('acc-chip-claim', showClaimChip ? 'Claim: ' + Math.max(1, Math.floor(hours)) + 's' : '');
    setDisplay('acc-chip-claim', showClaimChip ? '' : 'none');
    document.querySelectorAll('#sp-punishments [data-expires]').forEach((pill) => {
      const at = num(pill.dataset.expires);
      if (at > 0) pill.textContent = timeLeft(at, now);
    });
  }

  function lockWithToast() {
    clearProfileStateOnOffline();
    showToast(OFFLINE_TOAST, 'warning');
  }

  async function refreshProfile() {
    if (offline()) { lockWithToast(); return; }
    await loadSurvivalProfile(true);
    if (state.tab === 'leaderboards') await loadSurvivalLeaderboard(state.lbCategory, true);
    else renderRealms();
    showToast('Oyuncu profili ve sunucu istatistikleri yenilendi.');
  }

  function onProfileClick(e) {
    const tabBtn = e.target.closest('[data-sp-tab]');
    if (tabBtn) { showProfileTab(tabBtn.dataset.spTab); return; }
    const cat = e.target.closest('[data-lb-cat]');
    if (cat) { loadSurvivalLeaderboard(cat.dataset.lbCat, false); return; }
    const join = e.target.closest('[data-realm-join]');
    if (join) { joinRealm(join.dataset.realmJoin); return; }
    const realm = e.target.closest('[data-realm]');
    if (realm) { selectServerStatsRealm(realm.dataset.realm); return; }
    if (e.target.closest('#sp-lock-login-btn')) { openAccountManagerModal(); return; }
    if (e.target.closest('#sp-lock-home-btn') && typeof clickTab === 'function') clickTab('home');
  }

  function onRealmKey(e) {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    const realm = e.target.closest('[data-realm]');
    if (!realm || e.target.closest('button')) return;
    e.preventDefault();
    selectServerStatsRealm(realm.dataset.realm);
  }

  /* ---------------- C. Realms ---------------- */

  const REALM_LOOKS = {
    all: { name: 'Tümü (Karşılaştır)', color: '#38bdf8', icon: 'fa-layer-group' },
    survival: { name: 'Survival 26.2', color: '#34d399', icon: 'fa-tree' },
    skyblock: { name: 'Zarno Skyblock', color: '#38bdf8', icon: 'fa-cloud' },
    duels: { name: 'Düello & PvP', color: '#fb7185', icon: 'fa-khanda' },
    boxpvp: { name: 'Zarno BoxPvP', color: '#fbbf24', icon: 'fa-box' },
    towny: { name: 'Zarno Towny', color: '#a78bfa', icon: 'fa-city' },
  };
  const lookOf = (realm) => REALM_LOOKS[realm.key] || { name: realm.name || realm.key, color: '#38bdf8', icon: 'fa-server' };
  const realmName = (realm) => (REALM_LOOKS[realm.key] ? REALM_LOOKS[realm.key].name : String(realm.name || realm.key || ''));

  const TAGLINES = {
    survival: 'Özel Yetenekler, Loncalar, Arazi & Ekonomi',
    skyblock: 'Ada Seviyesi, Minyonlar, Spawner & Ada Ekonomisi',
    duels: '1v1 Sezonluk ELO, Sıralı Lig & PvP Arena',
    boxpvp: 'Hızlı PvP, Maden Yükseltmeleri & Öldürme Serisi',
    towny: 'Kasaba & Ulus Yönetimi, Arsa & Diplomasi',
  };

  function placeholderRealm(key, secondaryLabel, levelLabel) {
    return { key, name: REALM_LOOKS[key].name, tagline: TAGLINES[key], serverAddress: getNetworkGameHost(), synced: false, online: false,
      secondaryLabel, levelLabel, balanceMoney: 0, secondaryCurrency: 0, levelValue: 0, kills: 0, deaths: 0, playtimeMinutes: 0, extra: {} };
  }

  // The answer's realms, or five built from the survival data when the service sent none.
  function realmBundle(p) {
    if (Array.isArray(p.serverStats) && p.serverStats.length) {
      return { realms: p.serverStats.filter((r) => r && typeof r === 'object'), summary: p.serverSummary || {} };
    }
    const s = survivalOf(p);
    const history = Array.isArray(p.loginHistory) ? p.loginHistory : [];
    const synced = p.synced !== false;
    const survival = {
      key: 'survival', name: REALM_LOOKS.survival.name, tagline: TAGLINES.survival, serverAddress: getNetworkGameHost(), synced,
      online: !!s.online, rankDisplay: s.rankDisplay, lastWorld: s.lastWorld, balanceMoney: num(s.balanceMoney),
      secondaryCurrency: num(s.balanceShards), secondaryLabel: 'Kristal', levelValue: num(s.survivalLevel), levelLabel: 'Maceracı Seviyesi',
      kills: num(s.pvpKills), deaths: num(s.pvpDeaths), kd: kd(s.pvpKills, s.pvpDeaths), playtimeMinutes: num(s.playtimeMinutes),
      mobKills: num(s.mobKills), blocksBroken: num(s.blocksBroken), blocksPlaced: num(s.blocksPlaced), sessionCount: history.length,
      derivedFromSurvival: false, updatedAt: num(s.updatedAt),
      extra: { progressionRank: s.progressionRank, vipTier: s.vipTier, lifetimeWorth: s.lifetimeWorth, bountyAmount: s.bountyAmount,
        skillAverage: s.skillAverage, guildName: s.guildName, guildLevel: s.guildLevel, guildRole: s.guildRole,
        claimsCount: s.claimsCount, claimBlocksRemaining: s.claimBlocksRemaining },
    };
    const duels = Object.assign(placeholderRealm('duels', 'Aktif Ödül', 'Sezon ELO'), {
      synced, rankDisplay: s.rankDisplay, levelValue: num(s.duelSeasonalElo), kills: num(s.duelWins), deaths: num(s.duelLosses),
      secondaryCurrency: num(s.bountyAmount), derivedFromSurvival: true, updatedAt: num(s.updatedAt),
      extra: { duelElo: s.duelElo, duelSeasonalElo: s.duelSeasonalElo, duelTier: s.duelTier, duelWins: s.duelWins, duelLosses: s.duelLosses,
        duelWinStreak: s.duelWinStreak, duelMaxStreak: s.duelMaxStreak, survivalPvpKills: s.pvpKills, survivalPvpDeaths: s.pvpDeaths,
        bountyAmount: s.bountyAmount },
    });
    const realms = [survival, placeholderRealm('skyblock', 'Ada Coin', 'Ada Seviyesi'), duels,
      placeholderRealm('boxpvp', 'Altın', 'Box Seviyesi'), placeholderRealm('towny', 'Kasaba Bankası', 'Kasaba Seviyesi')];
    const minutes = num(s.playtimeMinutes);
    return {
      realms,
      summary: {
        totalServers: realms.length, syncedServers: realms.filter((r) => r.synced).length,
        onlineServerKey: s.online ? 'survival' : '', onlineServerName: s.online ? survival.name : '',
        totalPlaytimeMinutes: minutes, totalKills: num(s.pvpKills), totalDeaths: num(s.pvpDeaths), overallKd: kd(s.pvpKills, s.pvpDeaths),
        totalBlocksBroken: num(s.blocksBroken), totalBlocksPlaced: num(s.blocksPlaced), totalMobKills: num(s.mobKills),
        mostPlayedKey: minutes > 0 ? 'survival' : '', mostPlayedName: minutes > 0 ? survival.name : '',
      },
    };
  }

  const extraOf = (realm) => (realm.extra && typeof realm.extra === 'object' ? realm.extra : {});
  const realmStatus = (realm) => (realm.online ? 'Çevrimiçi' : realm.synced ? 'Canlı Veri' : 'Veri Bekleniyor');
  const dotClass = (realm) => (realm.online ? 'is-online' : realm.synced ? 'is-synced' : '');

  function selectServerStatsRealm(key) {
    state.realm = key || 'all';
    renderRealms();
  }

  function renderRealms() {
    const body = byId('sp-realm-body');
    if (!body || !state.profile || state.locked) return;
    const { realms, summary } = realmBundle(state.profile);
    const total = num(summary.totalServers) || realms.length;
    const synced = summary.syncedServers !== undefined ? num(summary.syncedServers) : realms.filter((r) => r.synced).length;
    setText('sp-realm-badge', synced + ' / ' + total + ' Sunucu Senkronize');
    const chosen = realms.find((r) => r.key === state.realm);
    if (!chosen) state.realm = 'all';
    const all = { key: 'all', online: false, synced: true };
    setHtml(byId('sp-realm-chips'), [all, ...realms].map((realm) => html`
      <button class="sp-chip ${state.realm === realm.key ? 'active' : ''}" data-realm="${realm.key}" type="button"
        style="--realm-color: ${lookOf(realm).color}"><span class="sp-dot ${realm.key === 'all' ? 'is-synced' : dotClass(realm)}"></span>${
  realm.key === 'all' ? REALM_LOOKS.all.name : realmName(realm)}</button>`));
    setHtml(body, chosen ? realmPage(chosen, summary) : realmsOverview(realms, summary, synced, total));
  }

  function realmsOverview(realms, summary, synced, total) {
    const minutes = num(summary.totalPlaytimeMinutes);
    const active = summary.onlineServerName
      ? [summary.onlineServerName, 'Şu an çevrimiçi'] : summary.mostPlayedName ? [summary.mostPlayedName, 'En çok vakit geçirilen'] : ['Henüz Yok', 'Sunucuya katılın'];
    const totals = [
      ['Toplam Oyun Süresi', 'fa-hourglass-half', playtime(minutes), synced + ' / ' + total + ' sunucudan birleştirildi'],
      ['Ağ Geneli PvP', 'fa-crosshairs', num(summary.totalKills) + ' / ' + num(summary.totalDeaths), 'Genel K/D Oranı: ' + (summary.overallKd ?? kd(summary.totalKills, summary.totalDeaths))],
      ['Blok & Yaratık', 'fa-cubes', compact(summary.totalBlocksBroken) + ' Blok', 'Koyulan: ' + grouped(summary.totalBlocksPlaced) + ' · Mob: ' + grouped(summary.totalMobKills)],
      ['En Aktif Sunucu', 'fa-fire', active[0], active[1]],
    ];
    return html`
      <div class="sp-figures">${totals.map(([label, icon, value, sub]) => html`
        <div class="sp-figure"><div class="sp-figure__label"><i class="fa-solid ${icon}"></i> ${label}</div>
          <div class="sp-figure__value">${value}</div><div class="sp-figure__sub">${sub}</div></div>`)}</div>
      <div class="sp-realm-grid">${realms.map((realm) => realmCard(realm, minutes))}</div>
      <div class="sp-card"><div class="sp-card__title">Sunucular Arası Hızlı Karşılaştırma</div>
        <table class="sp-table"><thead><tr><th>Sunucu</th><th>Durum</th><th>Seviye / Lig</th><th>Ekonomi</th><th>PvP / Düello</th><th>Süre</th></tr></thead>
        <tbody>${realms.map(comparisonRow)}</tbody></table></div>`;
  }

  function realmBar(realm, totalMinutes) {
    const x = extraOf(realm);
    if (realm.key === 'duels') {
      const rate = winRate(x.duelWins ?? realm.kills, x.duelLosses ?? realm.deaths);
      return { label: 'Düello Kazanma Oranı', pct: rate, text: '%' + rate };
    }
    const share = realm.synced && totalMinutes > 0 ? Math.round(num(realm.playtimeMinutes) * 100 / totalMinutes) : 0;
    return { label: 'Oyun Süresi Payı', pct: share, text: '%' + share };
  }

  function overviewMetrics(realm) {
    const x = extraOf(realm);
    const time = playtime(realm.playtimeMinutes);
    switch (realm.key) {
      case 'survival': return {
        metrics: [['Survival Para', '$' + compact(realm.balanceMoney)], ['Maceracı', 'Lv. ' + num(realm.levelValue)], ['Oynama Süresi', time]],
        footer: (x.guildName ? '[' + x.guildName + ']' : 'Lonca Yok') + ' · ' + num(x.claimsCount) + ' Claim · K/D ' + kd(realm.kills, realm.deaths) };
      case 'skyblock': return {
        metrics: [['Ada Seviyesi', 'Lv. ' + num(realm.levelValue)], ['Skyblock Para', '$' + compact(realm.balanceMoney)], ['Oynama Süresi', time]],
        footer: x.islandName ? x.islandName + ' · ' + num(x.islandMembers) + ' Üye · ' + num(x.spawners) + ' Spawner' : 'Ada Seviyesi · Ada Ekonomisi · Minyon & Spawner' };
      case 'duels': return {
        metrics: [['Sezon ELO', String(num(x.duelSeasonalElo ?? realm.levelValue) || 1000)],
          ['Kazanma', '%' + winRate(x.duelWins ?? realm.kills, x.duelLosses ?? realm.deaths)], ['Rekor Seri', String(num(x.duelMaxStreak))]],
        footer: 'Lig: ' + (x.duelTier || realm.rankDisplay || 'Unranked') + ' · Aktif Seri: ' + num(x.duelWinStreak) + ' · Bounty: $' + compact(x.bountyAmount) };
      case 'boxpvp': return {
        metrics: [['Box Seviyesi', 'Lv. ' + num(realm.levelValue)], ['PvP K/D', kd(realm.kills, realm.deaths)], ['Oynama Süresi', time]],
        footer: num(realm.kills) ? num(realm.kills) + ' Öldürme · Rekor Seri ' + num(x.maxKillStreak) : 'BoxPvP K/D · Öldürme Serisi · Maden & Ekonomi' };
      case 'towny': return {
        metrics: [['Kasaba', x.townName || 'Kasaba Yok'], ['Banka / Para', '$' + compact(x.townBalance ?? realm.balanceMoney)], ['Oynama Süresi', time]],
        footer: x.nationName || x.townPlots ? (x.nationName || 'Bağımsız') + ' · ' + num(x.townPlots) + ' Arsa · K/D ' + kd(realm.kills, realm.deaths)
          : 'Kasaba & Ulus · Arsa / Claim · Diplomasi & Ekonomi' };
      default: return {
        metrics: [[realm.levelLabel || 'Seviye', 'Lv. ' + num(realm.levelValue)], ['Para', '$' + compact(realm.balanceMoney)], ['Oynama Süresi', time]],
        footer: 'PvP K/D: ' + kd(realm.kills, realm.deaths) + ' · Blok: ' + grouped(realm.blocksBroken) };
    }
  }

  function realmCard(realm, totalMinutes) {
    const look = lookOf(realm);
    const { metrics, footer } = overviewMetrics(realm);
    const bar = realmBar(realm, totalMinutes);
    const fill = realm.synced ? Math.max(4, Math.min(100, bar.pct)) : 0;
    return html`
      <div class="sp-realm-card ${realm.synced ? '' : 'is-waiting'}" data-realm="${realm.key}" tabindex="0" role="button" style="--realm-color: ${look.color}">
        <div class="sp-realm-card__head"><i class="fa-solid ${look.icon}"></i><b>${realmName(realm)}</b>
          <span class="sp-realm-status ${dotClass(realm)}">${realmStatus(realm)}</span></div>
        <div class="sp-realm-card__metrics">${metrics.map(([label, value]) => html`<div><small>${label}</small><b>${value}</b></div>`)}</div>
        <div class="sp-realm-card__footer">${footer}</div>
        <div class="sp-bar-label"><span>${bar.label}</span><span>${bar.text}</span></div>
        <div class="sp-bar"><div class="sp-bar__fill" style="width: ${fill}%"></div></div>
        <span class="sp-realm-card__more">Detaylar <i class="fa-solid fa-arrow-right"></i></span>
      </div>`;
  }

  function comparisonRow(realm) {
    const x = extraOf(realm);
    const duels = realm.key === 'duels';
    const level = duels ? num(x.duelSeasonalElo ?? realm.levelValue) + ' ELO · ' + (x.duelTier || 'Unranked')
      : realm.synced ? 'Lv. ' + compact(realm.levelValue) : '—';
    const pvp = duels ? num(x.duelWins ?? realm.kills) + 'G / ' + num(x.duelLosses ?? realm.deaths) + 'M'
      : num(realm.kills) + ' / ' + num(realm.deaths) + ' (' + kd(realm.kills, realm.deaths) + ')';
    return html`<tr data-realm="${realm.key}" tabindex="0" style="--realm-color: ${lookOf(realm).color}">
      <td><i class="fa-solid ${lookOf(realm).icon}"></i> ${realmName(realm)}</td>
      <td><span class="sp-realm-status ${dotClass(realm)}">${realm.online ? 'Çevrimiçi' : realm.synced ? 'Senkronize' : 'Bekliyor'}</span></td>
      <td>${level}</td><td>${realm.synced ? '$' + compact(realm.balanceMoney) : '—'}</td><td>${pvp}</td>
      <td>${realm.synced && !realm.derivedFromSurvival ? playtime(realm.playtimeMinutes) : '—'}</td></tr>`;
  }

  // Figure cards and the left list of one realm's page.
  function realmDetails(realm) {
    const x = extraOf(realm);
    const time = playtime(realm.playtimeMinutes);
    const kdLine = num(realm.kills) + ' Öldürme / ' + num(realm.deaths) + ' Ölüm';
    switch (realm.key) {
      case 'survival': return {
        cards: [['Survival Para', '$' + compact(realm.balanceMoney), 'Toplam Satış: $' + compact(x.lifetimeWorth)],
          ['Kristal (Shard)', compact(realm.secondaryCurrency), 'Aktif Ödül: $' + compact(x.bountyAmount)],
          ['Maceracı Seviyesi', 'Lv. ' + num(realm.levelValue), 'Beceri Ortalaması: ' + num(x.skillAverage).toFixed(1)],
          ['Oynama Süresi', time, 'Son Dünya: ' + (realm.lastWorld || 'Orman')]],
        title: 'Survival Rütbe, Lonca & Arazi',
        list: [['Ana Rütbe', realm.rankDisplay || 'Oyuncu'], ['İlerleme Rütbesi', x.progressionRank || 'Başlangıç'], ['VIP Kademesi', x.vipTier || 'Standart'],
          ['Lonca (Ostguild)', x.guildName ? '[' + x.guildName + '] · Lv. ' + (num(x.guildLevel) || 1) + ' (' + (x.guildRole || '—') + ')' : 'Lonca Yok'],
          ['Aktif Arazi (Claim)', num(x.claimsCount) + ' Arazi · ' + grouped(x.claimBlocksRemaining) + ' blok']] };
      case 'skyblock': return {
        cards: [['Ada Seviyesi', 'Lv. ' + (realm.synced ? num(realm.levelValue) : 0), 'Ada: ' + (x.islandName || 'Henüz Yok')],
          ['Skyblock Para', '$' + compact(realm.balanceMoney), 'Ada Değeri: $' + compact(x.islandWorth)],
          [realm.secondaryLabel || 'Ada Coin', compact(realm.secondaryCurrency), 'Spawner: ' + num(x.spawners)],
          ['Oynama Süresi', time, 'Ada Üyesi: ' + num(x.islandMembers)]],
        title: 'Ada Bilgileri & Ekonomi',
        list: [['Ada Adı', x.islandName || 'Henüz Ada Yok'], ['Ada Rolü', x.islandRole || '—'], ['Ada Üye Sayısı', num(x.islandMembers) + ' Oyuncu'],
          ['Ada Değeri', '$' + compact(x.islandWorth)], ['Spawner / Minyon', num(x.spawners) + ' adet']] };
      case 'duels': {
        const w = num(x.duelWins ?? realm.kills);
        const l = num(x.duelLosses ?? realm.deaths);
        return {
          cards: [['Sezon ELO', String(num(x.duelSeasonalElo ?? realm.levelValue) || 1000), 'Lig: ' + (x.duelTier || 'Unranked')],
            ['Kazanma Oranı', '%' + winRate(w, l), w + ' Galibiyet / ' + l + ' Mağlubiyet'],
            ['En Uzun Seri', num(x.duelMaxStreak) + ' Seri', 'Aktif Seri: ' + num(x.duelWinStreak)],
            ['Survival PvP K/D', kd(x.survivalPvpKills, x.survivalPvpDeaths), num(x.survivalPvpKills) + ' Öldürme / ' + num(x.survivalPvpDeaths) + ' Ölüm']],
          title: '1v1 Düello & Sıralı Arena',
          list: [['Sıralı Lig', x.duelTier || 'Unranked'], ['Genel ELO / Sezon ELO', (num(x.duelElo) || 1000) + ' / ' + (num(x.duelSeasonalElo) || 1000)],
            ['Toplam Maç', (w + l) + ' Düello (' + w + 'G · ' + l + 'M)'], ['Aktif / En İyi Seri', num(x.duelWinStreak) + ' / ' + num(x.duelMaxStreak)],
            ['Aktif Ödül (Bounty)', '$' + compact(x.bountyAmount)]] };
      }
      case 'boxpvp': return {
        cards: [['Box Seviyesi', 'Lv. ' + num(realm.levelValue), 'Rütbe: ' + (realm.rankDisplay || '—')], ['PvP K/D Oranı', kd(realm.kills, realm.deaths), kdLine],
          [realm.secondaryLabel || 'Altın', compact(realm.secondaryCurrency), 'Para: $' + compact(realm.balanceMoney)],
          ['Oynama Süresi', time, 'Kırılan Blok: ' + grouped(realm.blocksBroken)]],
        title: 'BoxPvP İlerleme & Savaş',
        list: [['Rütbe', realm.rankDisplay || '—'], ['Box Seviyesi', 'Lv. ' + num(realm.levelValue)],
          ['Aktif Seri / Rekor', num(x.killStreak) + ' / ' + num(x.maxKillStreak)], ['Altın / Maden Puanı', compact(realm.secondaryCurrency)],
          ['Para Bakiyesi', '$' + compact(realm.balanceMoney)]] };
      case 'towny': return {
        cards: [['Kasaba & Arsa', x.townName || 'Kasaba Yok', num(x.townPlots) + ' Arsa'],
          ['Towny Para', '$' + compact(realm.balanceMoney), 'Kasaba Bankası: $' + compact(x.townBalance)],
          ['Savaş K/D', kd(realm.kills, realm.deaths), kdLine], ['Oynama Süresi', time, 'Ulus: ' + (x.nationName || 'Bağımsız')]],
        title: 'Kasaba & Ulus Diplomasisi',
        list: [['Kasaba Adı', x.townName || 'Kasaba Yok'], ['Ulus (Nation)', x.nationName || 'Bağımsız'], ['Kasaba Bankası', '$' + compact(x.townBalance)],
          ['Toplam Arsa / Claim', num(x.townPlots) + ' Arsa'], ['Rütbe', realm.rankDisplay || '—']] };
      default: return {
        cards: [[realm.levelLabel || 'Seviye', 'Lv. ' + num(realm.levelValue), 'Rütbe: ' + (realm.rankDisplay || '—')],
          ['Para', '$' + compact(realm.balanceMoney), (realm.secondaryLabel || 'Bakiye') + ': ' + compact(realm.secondaryCurrency)],
          ['PvP K/D', kd(realm.kills, realm.deaths), num(realm.kills) + ' / ' + num(realm.deaths)],
          ['Oynama Süresi', time, 'Son Dünya: ' + (realm.lastWorld || '—')]],
        title: realmName(realm) + ' Özeti',
        list: [['Rütbe', realm.rankDisplay || '—'], [realm.levelLabel || 'Seviye', 'Lv. ' + num(realm.levelValue)],
          ['Ekonomi', '$' + compact(realm.balanceMoney)], [realm.secondaryLabel || 'Bakiye', compact(realm.secondaryCurrency)]] };
    }
  }

  function realmPage(realm, summary) {
    const look = lookOf(realm);
    const name = realmName(realm);
    const status = realm.online ? name + "'de Çevrimiçi" : num(realm.updatedAt) ? 'Senkron: ' + dateTime(realm.updatedAt) : realm.synced ? 'Canlı Veri' : 'Veri Bekleniyor';
    const details = realmDetails(realm);
    const totalMinutes = num(summary.totalPlaytimeMinutes);
    let bar;
    if (realm.key === 'duels') {
      const x = extraOf(realm);
      const w = num(x.duelWins ?? realm.kills);
      const l = num(x.duelLosses ?? realm.deaths);
      bar = { label: '1v1 Düello Kazanma Oranı', pct: winRate(w, l), text: '%' + winRate(w, l) + ' (' + w + 'G / ' + l + 'M)' };
    } else {
      const share = realm.synced && !realm.derivedFromSurvival && totalMinutes > 0 ? Math.round(num(realm.playtimeMinutes) * 100 / totalMinutes) : 0;
      bar = { label: 'Ağ Oynama Süresi Payı', pct: share, text: '%' + share + ' (' + playtime(realm.playtimeMinutes) + ')' };
    }
    const right = [['PvP (Öldürme / Ölüm)', num(realm.kills) + ' / ' + num(realm.deaths)], ['Öldürülen Yaratık', grouped(realm.mobKills)],
      ['Kırılan / Koyulan Blok', grouped(realm.blocksBroken) + ' / ' + grouped(realm.blocksPlaced)], ['Son Dünya', realm.lastWorld || '—'],
      ['Kayıtlı Oturum / Güncelleme', num(realm.sessionCount) + ' / ' + dateTime(realm.updatedAt)]];
    const list = (title, rows) => html`<div class="sp-card"><div class="sp-card__title">${title}</div><div class="sp-list">${rows.map(([label, value]) => html`
      <div class="sp-list__row"><span class="sp-list__label">${label}</span><span class="sp-list__value">${value}</span></div>`)}</div></div>`;
    return html`
      <div class="sp-realm-head" style="--realm-color: ${look.color}">
        <div class="sp-realm-head__icon"><i class="fa-solid ${look.icon}"></i></div>
        <div class="sp-realm-head__body"><h3>${name}</h3><span class="sp-realm-status ${dotClass(realm)}">${status}</span><small>${realm.tagline || TAGLINES[realm.key] || ''}</small></div>
        <button class="ghost-btn" data-realm="all" type="button"><i class="fa-solid fa-arrow-left"></i> Tüm Sunucular</button>
        <button class="accent-btn" data-realm-join="${realm.serverAddress || ''}" type="button"><i class="fa-solid fa-bolt"></i> Sunucuya Katıl</button>
      </div>
      ${realm.synced ? '' : html`<div class="sp-notice"><i class="fa-solid fa-circle-info"></i> ${name} sunucusundan henüz oyuncu veriniz senkronize edilmedi. Bu sunucuya giriş yaptığınızda istatistikleriniz burada otomatik olarak görünür.</div>`}
      <div class="sp-figures">${details.cards.map(([label, value, sub]) => html`
        <div class="sp-figure" style="--realm-color: ${look.color}"><div class="sp-figure__label">${label}</div><div class="sp-figure__value">${value}</div><div class="sp-figure__sub">${sub}</div></div>`)}</div>
      <div class="sp-columns">${list(details.title, details.list)}${list('Savaş, Aktivite & Dünya', right)}</div>
      <div class="sp-card"><div class="sp-bar-label"><span>${bar.label}</span><span>${bar.text}</span></div>
        <div class="sp-bar"><div class="sp-bar__fill" style="width: ${Math.min(100, bar.pct)}%; background: ${look.color}"></div></div></div>`;
  }

  function joinRealm(address) {
    const target = parseServerAddress(address) || { host: getNetworkGameHost(), port: DEFAULT_PORT };
    quickPlayConnect(target.host, target.port);
  }

  /* ---------------- D. Leaderboards ---------------- */

  const LB_CATEGORIES = [['money', 'Para ($)'], ['survival_level', 'Maceracı Lv.'], ['player_kills', 'PvP Öldürme'],
    ['duel_seasonal_elo', 'Düello Sezon ELO'], ['playtime', 'Oynama Süresi'], ['blocks_broken', 'Kırılan Blok'],
    ['guild_xp', 'Lonca XP'], ['guild_kills', 'Lonca Kill']];

  function lbStatus(text) {
    setText('sp-lb-status', text);
    setDisplay('sp-lb-status', text ? '' : 'none');
  }

  async function loadSurvivalLeaderboard(category, force) {
    ensureProfileSkeleton();
    state.lbCategory = LB_CATEGORIES.some(([key]) => key === category) ? category : 'money';
    document.querySelectorAll('#sp-lb-categories [data-lb-cat]').forEach((chip) => chip.classList.toggle('active', chip.dataset.lbCat === state.lbCategory));
    if (state.locked || offline()) {
      setHtml(byId('sp-lb-podium'), '');
      setHtml(byId('sp-lb-list'), '');
      return;
    }
    const asked = state.lbCategory;
    lbStatus('Top 10 yükleniyor...');
    let answer;
    try {
      answer = await api().getSurvivalLeaderboards(asked, currentUser(), !!force);
    } catch (err) {
      answer = null;
    }
    if (asked !== state.lbCategory) return;
    if (answer && answer.offlineBlocked) { clearProfileStateOnOffline(); return; }
    if (!answer || !Array.isArray(answer.entries)) { lbStatus('Sıralama alınamadı.'); return; }
    renderLeaderboard(answer, asked.startsWith('guild_'));
  }

  function renderLeaderboard(answer, guilds) {
    const user = currentUser();
    const entries = answer.entries.filter((e) => e && typeof e === 'object');
    setHtml(byId('sp-lb-myrank'), num(answer.myRank) > 0 ? html`Bu kategorideki sıranız: <b>#${num(answer.myRank)}</b>` : '');
    lbStatus(entries.length ? '' : 'Bu kategori için henüz sıralama verisi bulunmuyor.');
    const value = (e) => e.formatted || compact(e.rawValue);
    const isMine = (e) => !!user && (sameName(e.name, user) || (guilds && sameName(e.owner, user)));
    const head = (e) => avatarUrl('helm', guilds ? (e.owner || 'Steve') : e.name, 64);
    setHtml(byId('sp-lb-podium'), entries.slice(0, 3).map((e, i) => html`
      <div class="sp-podium sp-podium--${i + 1} ${isMine(e) ? 'is-me' : ''}"><span class="sp-podium__place">${i + 1}.</span>
        <img class="sp-podium__head" src="${head(e)}" alt=""><b>${e.name}</b>
        ${guilds ? html`<small>Lider: ${e.owner || '—'}</small>` : ''}<span class="sp-podium__value">${value(e)}</span></div>`));
    setHtml(byId('sp-lb-list'), entries.slice(3).map((e) => html`
      <div class="sp-row sp-lb-row ${isMine(e) ? 'is-me' : ''}"><span class="sp-lb-row__rank">#${num(e.rank)}</span>
        <img class="sp-lb-row__head" src="${head(e)}" alt=""><b class="sp-lb-row__name">${e.name}</b>
        ${guilds ? html`<small>Lider: ${e.owner || '—'}</small>` : ''}
        <span class="sp-lb-row__value">${value(e)}</span></div>`));
  }

  /* ---------------- E. Servers hub ---------------- */

  // "host:port" with a port 1..65535 after the last colon, else the whole text on the default port.
  function parseServerAddress(raw) {
    const text = String(raw ?? '').trim();
    if (!text) return null;
    const colon = text.lastIndexOf(':');
    if (colon > 0 && colon < text.length - 1) {
      const tail = text.slice(colon + 1);
      const port = /^\d+$/.test(tail) ? Number(tail) : 0;
      if (port >= 1 && port <= 65535) return { host: text.slice(0, colon), port };
    }
    return { host: text, port: DEFAULT_PORT };
  }

  const serverKey = (host, port) => host + ':' + port;
  const displayAddress = (server) => server.host + (num(server.port) && num(server.port) !== DEFAULT_PORT ? ':' + num(server.port) : '');
  const pingClass = (ms) => (ms <= 60 ? 'is-good' : ms <= 130 ? 'is-medium' : 'is-bad');

  function quickPlayConnect(host, port) {
    const target = String(host) + (num(port) && num(port) !== DEFAULT_PORT ? ':' + num(port) : '');
    window.__zarnoPendingJoinServer = target;
    if (typeof clickTab === 'function') clickTab('home');
    showToast(target + ' sunucusuna Quick Play ile bağlanılıyor...');
    byId('play-btn')?.click();
  }

  const listOf = (answer) => {
    const list = Array.isArray(answer) ? answer : answer && Array.isArray(answer.servers) ? answer.servers : [];
    return list.filter((s) => s && typeof s === 'object' && s.host);
  };

  function ensureHubSkeleton() {
    const root = byId('servers-hub-root');
    if (!root || byId('servers-hub-list')) return root;
    root.innerHTML = html`
      <form id="servers-hub-add-form" class="hub-add" autocomplete="off">
        <input id="servers-hub-name" class="zarno-input" type="text" placeholder="Sunucu adı (isteğe bağlı)" maxlength="48">
        <input id="servers-hub-address" class="zarno-input" type="text" placeholder="Sunucu adresi (ör. ${getNetworkGameHost()})" maxlength="255">
        <button class="accent-btn" type="submit"><i class="fa-solid fa-plus"></i> Ekle</button>
        <button id="servers-hub-refresh-btn" class="ghost-btn" type="button" title="Yeniden ölç"><i class="fa-solid fa-rotate"></i></button>
      </form>
      <div id="servers-hub-list" class="hub-list"></div>`.toString();
    byId('servers-hub-add-form').addEventListener('submit', (e) => { e.preventDefault(); addFavoriteServer(); });
    byId('servers-hub-refresh-btn').addEventListener('click', () => { state.pings.clear(); renderServers(); pingAllServers(); });
    byId('servers-hub-list').addEventListener('click', onHubClick);
    return root;
  }

  function serverCard(server) {
    const ping = state.pings.get(serverKey(server.host, server.port));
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
    const list = byId('servers-hub-list');
    if (list) {
      setHtml(list, state.servers.length ? state.servers.map(serverCard)
        : html`<div class="sp-empty"><i class="fa-solid fa-server"></i> Henüz favori sunucu eklenmedi.</div>`);
    }
    renderHomeStrip();
  }

  function homeTarget() {
    return state.servers[0] || { name: 'Zarno Network', host: getNetworkGameHost(), port: DEFAULT_PORT };
  }

  function renderHomeStrip() {
    const target = homeTarget();
    const ping = state.pings.get(serverKey(target.host, target.port));
    setText('home-qp-server', target.name || target.host);
    const dot = byId('home-qp-dot');
    if (dot) dot.classList.toggle('is-live', !!(ping && ping.online));
    setText('home-qp-players', ping && ping.online ? num(ping.playersOnline) + '/' + num(ping.playersMax) : '0/0');
    const pingEl = byId('home-qp-ping');
    if (pingEl) {
      pingEl.textContent = ping && ping.online ? num(ping.latencyMs) + ' ms' : ping ? 'Çevrimdışı' : '—';
      pingEl.className = 'quickplay-capsule__ping ' + (ping ? (ping.online ? pingClass(num(ping.latencyMs)) : 'is-offline') : '');
    }
  }

  async function pingOne(server) {
    let result;
    try {
      result = await api().pingMcServer(server.host, num(server.port) || DEFAULT_PORT);
    } catch (err) {
      result = null;
    }
    if (!result || typeof result !== 'object') result = { online: false, latencyMs: -1, error: 'Zaman aşımı' };
    state.pings.set(serverKey(server.host, server.port), result);
    renderServers();
  }

  function pingAllServers() {
    const targets = state.servers.length ? state.servers : [homeTarget()];
    return Promise.all(targets.map(pingOne));
  }

  async function loadAndPingServers() {
    let answer = null;
    try {
      answer = await api().getFavoriteServers();
    } catch (err) {
      console.error('[Zarno] favourite servers failed:', err);
    }
    state.servers = listOf(answer);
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
    state.servers = Array.isArray(answer) || Array.isArray(answer?.servers) ? listOf(answer) : list;
  }

  async function addFavoriteServer() {
    const nameInput = byId('servers-hub-name');
    const addressInput = byId('servers-hub-address');
    const parsed = parseServerAddress(addressInput?.value);
    if (!parsed || !parsed.host) {
      showToast('Geçerli bir sunucu adresi girin (ör. ' + getNetworkGameHost() + ').', 'warning');
      return;
    }
    const name = (nameInput?.value || '').trim() || parsed.host;
    await saveServers(state.servers.concat([{ id: 'srv-' + Date.now(), name, host: parsed.host, port: parsed.port, pinned: false }]));
    if (nameInput) nameInput.value = '';
    if (addressInput) addressInput.value = '';
    renderServers();
    pingAllServers();
    showToast(name + ' favori sunuculara eklendi.');
  }

  async function onHubClick(e) {
    const join = e.target.closest('[data-hub-join]');
    const del = e.target.closest('[data-hub-delete]');
    const server = state.servers.find((s) => String(s.id) === String((join || del)?.dataset.hubJoin ?? (join || del)?.dataset.hubDelete));
    if (!server) return;
    if (join) { quickPlayConnect(server.host, server.port); return; }
    if (server.pinned) return;
    await saveServers(state.servers.filter((s) => s !== server));
    renderServers();
  }

  /* ---------------- F. System optimiser ---------------- */

  const OPTIMIZE_FAILED = 'Optimizasyon uygulanamadı: ';
  const DEFAULT_RECOMMENDED_RAM_MB = 4096;
  const recommendedRamMb = (answer) => num(answer?.recommendedRamMb) || DEFAULT_RECOMMENDED_RAM_MB;
  const orDash = (value) => (value === undefined || value === null || value === '' ? '—' : value);

  function renderOptimizerPreview(answer) {
    const hw = answer.hardware && typeof answer.hardware === 'object' ? answer.hardware : {};
    const mb = recommendedRamMb(answer);
    setText('sys-optimize-tier', answer.tier || 'Önerilen');
    setText('sys-optimize-hardware', orDash(hw.cpuModel) + ' · ' + orDash(hw.cpuCores) + ' Çekirdek · ' + orDash(hw.totalRamGb)
      + ' GB RAM (' + orDash(hw.availableRamGb) + ' GB boş)');
    const chips = [['fa-memory', 'Önerilen RAM: ' + gigabytes(mb) + ' GB (' + mb + ' MB)'], ['fa-recycle', 'Optimize G1GC Bayrakları'],
      ['fa-gauge-high', 'Alt+Tab 15 FPS + Lobi Optimizasyonu']];
    setHtml(byId('sys-optimize-chips'), chips.map(([icon, label]) => html`<span class="sp-pill sp-pill--accent"><i class="fa-solid ${icon}"></i> ${label}</span>`));
  }

  async function loadSystemOptimizerPreview() {
    const answer = await callNative('getSystemOptimization');
    if (answer && answer.success) renderOptimizerPreview(answer);
    else setText('sys-optimize-hardware', 'Donanım bilgisi alınamadı.');
  }

  // Puts the recommended memory on the RAM controls (the slider may need a wider range).
  function applyRecommendedRam(mb) {
    const slider = byId('set-ram-slider');
    if (slider && num(slider.min) > RAM_SLIDER_MIN_MB) slider.min = String(RAM_SLIDER_MIN_MB);
    setRamControls(mb, gigabyteLabel(mb) + ' (Önerilen)');
  }

  async function applySystemOptimization() {
    const button = byId('btn-apply-sys-optimize');
    if (button) button.disabled = true;
    try {
      const answer = await api().applySystemOptimization();
      if (!answer || !answer.success) {
        showToast(OPTIMIZE_FAILED + 'Optimizasyon hesaplanamadı', 'error');
        return;
      }
      const mb = recommendedRamMb(answer);
      applyRecommendedRam(mb);
      const jvmArgs = Array.isArray(answer.recommendedJvmArgs) ? answer.recommendedJvmArgs.join(' ') : String(answer.recommendedJvmArgs ?? '');
      const jvmField = byId('set-jvm-args');
      if (jvmArgs.trim() && jvmField) jvmField.value = jvmArgs.trim();
      saveSettings();
      showToast('Sisteminize göre optimize edildi! (' + gigabytes(mb) + ' GB RAM + G1GC bayrakları + performans ayarları)');
    } catch (err) {
      showToast(OPTIMIZE_FAILED + (err?.message || 'Hata'), 'error');
    } finally {
      if (button) button.disabled = false;
    }
  }

  /* ---------------- G. Start-up ---------------- */

  function observeSpotlightName() {
    const el = byId('home-spotlight-username');
    if (!el || typeof MutationObserver !== 'function') return;
    let timer = 0;
    new MutationObserver(() => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        const user = currentUser();
        if (!user || sameName(user, state.lastUser) || sameName(user, state.pendingUser)) return;
        if (offline()) { clearProfileStateOnOffline(); return; }
        loadSurvivalProfile(true);
      }, 200);
    }).observe(el, { childList: true, characterData: true, subtree: true });
  }

  function onAccountPopoverOpen() {
    if (offline()) { clearProfileStateOnOffline(); return; }
    const user = currentUser();
    if (user && !sameName(user, state.lastUser)) loadSurvivalProfile(false);
  }

  function bindControls() {
    ensureProfileSkeleton();
    ensureEconomyStrip();
    ensureHubSkeleton();
    byId('sp-refresh-btn')?.addEventListener('click', refreshProfile);
    // The opener is a nav tab too: the shell shows the view, this loads it.
    byId('survival-profile-toggle-btn')?.addEventListener('click', () => { if (!offline() && !state.opening) onProfileOpened('overview'); });
    byId('account-dropdown-btn')?.addEventListener('click', () => setTimeout(onAccountPopoverOpen, 0));
    byId('servers-hub-toggle-btn')?.addEventListener('click', () => loadAndPingServers());
    byId('home-qp-all-btn')?.addEventListener('click', () => { if (typeof clickTab === 'function') clickTab('servers'); });
    byId('home-qp-join-btn')?.addEventListener('click', () => { const t = homeTarget(); quickPlayConnect(t.host, t.port); });
    byId('btn-apply-sys-optimize')?.addEventListener('click', applySystemOptimization);
  }

  window.__zarnoEcosystem = Object.assign(window.__zarnoEcosystem || {}, {
    openSurvivalProfileModal,
    openServersHubModal: () => { if (typeof clickTab === 'function') clickTab('servers'); },
    loadSurvivalProfile,
    clearProfileStateOnOffline,
    syncProfileAccess,
    selectServerStatsRealm,
    loadAndPingServers,
    loadSurvivalLeaderboard,
    loadSystemOptimizerPreview,
    // The Java and storage panes live with the settings; these are their hooks.
    loadJavaRuntimes: (notify) => loadJavaRuntimes(notify),
    loadStorageStats: (notify) => loadStorageStats(notify),
    parseServerAddress,
    quickPlayConnect,
    format: { compact, playtime, dateTime, timeLeft, shortLeft, sessionLength, kd, winRate },
  });
  // The session writer and the launch paths call these by their global names.
  window.syncProfileAccess = syncProfileAccess;
  window.quickPlayConnect = quickPlayConnect;

  function init() {
    const step = (name, fn) => (typeof runStartupStep === 'function' ? runStartupStep(name, fn) : fn());
    step('ecosystem-assets', initAssetStore);
    step('ecosystem-controls', bindControls);
    step('ecosystem-spotlight', observeSpotlightName);
    step('ecosystem-optimizer', loadSystemOptimizerPreview);
    setInterval(() => step('ecosystem-countdowns', tickCountdowns), 1000);
    setTimeout(() => {
      step('ecosystem-profile', () => (offline() ? clearProfileStateOnOffline() : loadSurvivalProfile(false)));
      step('ecosystem-servers', loadAndPingServers);
    }, 900);
  }

  // A deferred script runs while the document is still "interactive", before DOMContentLoaded, whose
  // listeners must come after the renderer's own.
  if (document.readyState === 'complete') {
    init();
  } else {
    document.addEventListener('DOMContentLoaded', init, { once: true });
  }
})();
