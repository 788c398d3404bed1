// Mods, packs and media: shared pieces, mods manager, Modrinth mod search.

import { onAssetStoreTabShown, onModManagerOpened } from './asset-store.js';
import {
  $, fetchJson, html, rawHtml, readStoredJson, safeUrl, setHtml, showConfirm, showToast, writeStoredJson,
} from './core.js';
import { syncSkinViewersActiveState } from './home.js';
import { setText } from './session-store.js';
import { isShown } from './shell.js';
import { isProtectedZarnoPack } from './versions.js';

/* ======================================================================
 * 8. Mods, packs and media
 * ====================================================================== */

// ---- Mods, packs and media: shared pieces (also used by the asset store, js/asset-store.js) ----

const MODRINTH_API = 'https://api.modrinth.com/v2';
const MODRINTH_PAGE_SIZE = 12;
const MODS_TABS = ['installed', 'modrinth', 'shaders', 'resourcepacks'];
const JAR_SUFFIX = /\.jar$/i;
export const ZIP_SUFFIX = /\.zip$/i;
const DISABLED_SUFFIX = /\.disabled$/i;
const BASE64_CHUNK_BYTES = 32768;

// GET on the public Modrinth API; failures carry their reason in Turkish (fetchJson).
export async function modrinthGet(path, params = {}) {
  const url = new URL(MODRINTH_API + path);
  for (const [key, value] of Object.entries(params)) url.searchParams.set(key, value);
  return fetchJson(url.href);
}

// The file of a Modrinth version: the primary one with the suffix, else any with it, else the first.
export function pickModrinthFile(version, suffix) {
  const files = Array.isArray(version?.files) ? version.files.filter((f) => f && typeof f === 'object') : [];
  const fits = (f) => String(f.filename ?? '').toLowerCase().endsWith(suffix);
  return files.find((f) => f.primary && fits(f)) || files.find(fits) || files[0] || null;
}

function formatDownloads(count) {
  const n = Number(count) || 0;
  if (n >= 1000000) return (n / 1000000).toFixed(1) + 'M';
  if (n >= 1000) return (n / 1000).toFixed(1) + 'K';
  return String(n);
}

function isEnabledFile(name) { return !DISABLED_SUFFIX.test(String(name)); }

function withoutDisabled(name) { return String(name).replace(DISABLED_SUFFIX, ''); }

// "sodium-fabric_0.6.jar.disabled" -> "sodium fabric 0.6"
export function fileLabel(name, suffix) {
  return withoutDisabled(name).replace(suffix, '').replace(/[-_]+/g, ' ').trim();
}

export function answerMessage(res, fallback) {
  return (res && typeof res === 'object' && (res.message || res.error)) || fallback;
}

// Calls the native side; a thrown call reads as a failed answer.
export async function callNative(method, ...args) {
  try {
    return await window.electronAPI[method](...args);
  } catch (err) {
    return { success: false, error: err?.message || String(err) };
  }
}

export function emptyStateHtml({ icon, title, text, action }) {
  return html`<div class="mods-empty">
    <span class="mods-empty__icon"><i class="fa-solid ${icon}"></i></span>
    <div class="mods-empty__title">${title}</div>
    ${text ? html`<div class="mods-empty__text">${text}</div>` : ''}
    ${action || ''}
  </div>`;
}

function letterTile(text) {
  return String(text || '?').trim().charAt(0).toUpperCase() || '?';
}

// One row of an installed file (mods and packs): label, state pill, file name, switch, remove button.
export function installedFileRowHtml(file, suffix) {
  const on = isEnabledFile(file);
  const label = fileLabel(file, suffix) || file;
  return html`<div class="mod-row${on ? '' : ' is-disabled'}" data-file="${file}">
    <span class="mod-row__tile">${letterTile(label)}</span>
    <div class="mod-row__text">
      <div class="mod-row__title"><span class="mod-row__label">${label}</span>
        <span class="state-pill ${on ? 'is-on' : 'is-off'}">${on ? 'Aktif' : 'Devre Dışı'}</span></div>
      <div class="mod-row__file">${file}</div>
    </div>
    <label class="zarno-toggle" title="${on ? 'Devre dışı bırak' : 'Aktifleştir'}">
      <input type="checkbox" data-file-toggle ${on ? rawHtml('checked') : ''}><span class="zarno-toggle__track"></span>
    </label>
    <button class="ghost-btn ghost-btn--danger mod-row__remove" data-file-remove type="button"><i class="fa-solid fa-trash"></i> Kaldır</button>
  </div>`;
}

// One Modrinth result card (mods and packs); action is trusted markup of the caller.
export function modrinthCardHtml(hit, index, { fallbackTitle, tags, action }) {
  const title = hit.title || hit.slug || fallbackTitle;
  const icon = safeUrl(hit.icon_url);
  return html`<article class="mr-card" data-hit-index="${index}">
    <div class="mr-card__icon">${icon ? html`<img src="${icon}" alt="" loading="lazy" referrerpolicy="no-referrer">` : letterTile(title)}</div>
    <div class="mr-card__body">
      <div class="mr-card__head"><span class="mr-card__title">${title}</span>
        <span class="mr-card__author">by ${hit.author || 'Modrinth'}</span></div>
      <p class="mr-card__desc">${hit.description || 'Açıklama bulunmuyor.'}</p>
      <div class="mr-card__meta">
        <span class="mr-tag"><i class="fa-solid fa-download"></i> ${formatDownloads(hit.downloads)}</span>
        ${tags.map((tag) => html`<span class="mr-tag ${tag.cls || ''}">${tag.text}</span>`)}
      </div>
    </div>
    <div class="mr-card__actions">${action}</div>
  </article>`;
}

// ---- Mods, packs and media: mods manager ----

export const modsManager = {
  instance: null,
  ctx: null,
  isProtected: false,
  tab: 'installed',
  query: '',
  category: 'all',
  offset: 0,
  total: 0,
  loose: false,
  loading: false,
  error: '',
  hits: [],
  installed: [],
  seq: 0,
  bound: false,  // the dialog's controls are bound once
};

// Loader and labels for an instance's Modrinth searches, from its render engine.
function getInstanceTargetContext(instance) {
  const type = String(instance?.type ?? '').toLowerCase();
  const version = String(instance?.id ?? '').trim() || '26.2';
  const ctx = (loader, label, warning = '') => ({ loader, label, warning, version });
  if (type.includes('neoforge')) return ctx('neoforge', 'NeoForge');
  if (type.includes('forge')) return ctx('forge', 'Forge');
  if (type.includes('quilt')) return ctx('quilt', 'Quilt');
  if (type === 'optifine') {
    return ctx('fabric', 'OptiFine', 'OptiFine profilleri Fabric modlarını doğrudan yüklemez; Modrinth modları için Sodium profili önerilir.');
  }
  if (type === 'vanilla') {
    return ctx('fabric', 'Vanilla', 'Vanilla sürüm mod yükleyicisi içermez; Modrinth modlarını kullanmak için Sodium (Fabric) profili oluşturun.');
  }
  if (type === 'sodium') return ctx('fabric', 'Fabric (Sodium)');
  return ctx('fabric', 'Fabric');
}

export function getActiveInstanceId() {
  const inst = modsManager.instance;
  if (!inst) return 'default';
  return inst.id + '-' + inst.type + '-' + (inst.uuid || 'default');
}

export function getModsTargetContext() {
  return modsManager.ctx || getInstanceTargetContext(modsManager.instance);
}

function slugMapKey(instanceId) { return 'zarno-mr-slugmap-' + instanceId; }

function readSlugMap(instanceId = getActiveInstanceId()) {
  const map = readStoredJson(slugMapKey(instanceId), {});
  return map && typeof map === 'object' && !Array.isArray(map) ? map : {};
}

function sameModFile(a, b) {
  return withoutDisabled(a).toLowerCase() === withoutDisabled(b).toLowerCase();
}

function forgetSlugMapFile(file, instanceId = getActiveInstanceId()) {
  const map = readSlugMap(instanceId);
  const kept = Object.fromEntries(Object.entries(map).filter(([, value]) => !sameModFile(value, file)));
  writeStoredJson(slugMapKey(instanceId), kept);
}

function rememberSlugFile(slug, file, instanceId) {
  const key = String(slug ?? '').toLowerCase();
  if (!key) return;
  const map = readSlugMap(instanceId);
  map[key] = file;
  writeStoredJson(slugMapKey(instanceId), map);
}

// The installed file of a Modrinth hit: its slug map entry, else a file named after the slug.
function findInstalledModFile(hit, installed) {
  const slug = String(hit?.slug ?? '').toLowerCase();
  const mapped = readSlugMap()[slug];
  if (typeof mapped === 'string' && mapped) {
    const file = installed.find((f) => sameModFile(f, mapped));
    if (file) return file;
  }
  if (slug.length < 3) return '';
  const bare = (f) => withoutDisabled(f).toLowerCase().replace(JAR_SUFFIX, '');
  const named = installed.find((f) => bare(f).startsWith(slug + '-') || bare(f).startsWith(slug + '_'));
  if (named) return named;
  const reduce = (text) => text.replace(/[^a-z0-9]/g, '');
  const key = reduce(slug);
  if (key.length < 5) return '';
  return installed.find((f) => reduce(bare(f)).startsWith(key)) || '';
}

export function openModManagerModal(instance) {
  const overlay = $('mods-manager-overlay');
  if (!overlay) return;
  const state = modsManager;
  state.instance = instance && typeof instance === 'object' ? instance : null;
  state.ctx = getInstanceTargetContext(state.instance);
  state.isProtected = isProtectedZarnoPack(state.instance) === true;
  const ctx = state.ctx;
  const name = state.instance?.name || 'Minecraft ' + ctx.version;

  if (state.isProtected) {
    setText('mods-manager-title', name + ' · Shader & Kaynak Paketleri');
    setText('mods-manager-subtitle', 'Zarno Pack korumalıdır (modlar kilitli) · Shader ve Kaynak Paketi kurabilirsiniz');
  } else {
    setText('mods-manager-title', name + ' · Mod & Paket Yöneticisi');
    setText('mods-manager-subtitle', 'İzole profil mods/ · shaderpacks/ · resourcepacks/ · Modrinth V2');
  }
  document.querySelectorAll('[data-mods-tab="installed"], [data-mods-tab="modrinth"]').forEach((btn) => {
    btn.style.display = state.isProtected ? 'none' : '';
  });
  setText('mods-target-pill', ctx.version + ' · ' + ctx.label);
  const warning = $('mods-loader-warning');
  if (warning) {
    warning.textContent = ctx.warning;
    warning.style.display = ctx.warning ? '' : 'none';
  }

  for (const id of ['mods-search-input', 'mr-search-input']) {
    const input = $(id);
    if (input) input.value = '';
  }
  Object.assign(state, { query: '', category: 'all', offset: 0, total: 0, hits: [], loose: false, loading: false, error: '', installed: [] });
  state.seq += 1; // answers of an earlier opening are stale
  renderModrinthResults();

  switchModsManagerTab(state.isProtected ? 'shaders' : 'installed', { quiet: true });
  overlay.style.display = 'flex';
  if (!state.isProtected) refreshInstalledModsList();
  onModManagerOpened(state.instance, ctx, state.isProtected);
  syncSkinViewersActiveState();
}

function closeModManagerModal() {
  const overlay = $('mods-manager-overlay');
  if (overlay) overlay.style.display = 'none';
  syncSkinViewersActiveState();
}

// quiet: only the tab and panel states (the opening does its own loading).
function switchModsManagerTab(tab, options = {}) {
  if (!MODS_TABS.includes(tab)) return;
  modsManager.tab = tab;
  document.querySelectorAll('[data-mods-tab]').forEach((btn) => {
    const active = btn.dataset.modsTab === tab;
    btn.classList.toggle('active', active);
    btn.setAttribute('aria-selected', String(active));
  });
  document.querySelectorAll('[data-mods-panel]').forEach((panel) => panel.classList.toggle('active', panel.dataset.modsPanel === tab));
  if (options.quiet) return;
  if (tab === 'modrinth') {
    if (!modsManager.hits.length) fetchModalModrinthMods(0);
    else renderModrinthResults();
  } else if ((tab === 'shaders' || tab === 'resourcepacks') && true) {
    onAssetStoreTabShown(tab);
  }
}

export async function refreshInstalledModsList() {
  const instanceId = getActiveInstanceId();
  const answer = await callNative('getInstalledMods', instanceId);
  if (instanceId !== getActiveInstanceId()) return modsManager.installed;
  modsManager.installed = Array.isArray(answer) ? answer.filter((f) => typeof f === 'string') : [];
  renderInstalledMods();
  if (modsManager.hits.length && !modsManager.loading) renderModrinthResults();
  return modsManager.installed;
}

function renderInstalledMods() {
  const list = $('mods-installed-list');
  if (!list) return;
  const installed = modsManager.installed;
  setText('mods-installed-count', String(installed.length));
  const query = String($('mods-search-input')?.value ?? '').trim();
  const needle = query.toLowerCase();
  const files = needle ? installed.filter((f) => f.toLowerCase().includes(needle)) : installed;
  if (files.length) {
    setHtml(list, files.map((file) => installedFileRowHtml(file, JAR_SUFFIX)));
  } else if (query) {
    setHtml(list, emptyStateHtml({ icon: 'fa-magnifying-glass', title: '"' + query + '" için yüklü mod bulunamadı',
      text: "Farklı bir arama kelimesi deneyin veya Modrinth'ten yeni mod ekleyin." }));
  } else {
    setHtml(list, emptyStateHtml({ icon: 'fa-box-open', title: 'Bu sürümde henüz yüklü mod yok',
      text: 'Bilgisayarınızdan .jar dosyası seçebilir, pencereye sürükleyip bırakabilir veya Modrinth kütüphanesinden tek tıkla kurabilirsiniz.',
      action: html`<button class="accent-btn" data-mods-goto="modrinth" type="button"><i class="fa-solid fa-compass"></i> Modrinth'ten Mod Keşfet</button>` }));
  }
}

async function toggleInstalledMod(file, enable, input) {
  input.disabled = true;
  const res = await callNative('toggleModState', getActiveInstanceId(), file, enable);
  if (res && res.success) {
    showToast(enable ? 'Mod aktifleştirildi.' : 'Mod devre dışı bırakıldı.');
    await refreshInstalledModsList();
    return;
  }
  input.checked = !enable;
  input.disabled = false;
  showToast('Durum güncellenemedi: ' + answerMessage(res, 'Hata'), 'error');
}

async function removeInstalledMod(file, failurePrefix) {
  const ok = await showConfirm('"' + file + '" modunu bu profilden kaldırmak istiyor musunuz?', 'MODU KALDIR');
  if (!ok) return;
  const instanceId = getActiveInstanceId();
  const res = await callNative('deleteMod', instanceId, file);
  if (res && res.success) {
    forgetSlugMapFile(file, instanceId);
    showToast('Mod kaldırıldı.');
    await refreshInstalledModsList();
  } else {
    showToast(failurePrefix + answerMessage(res, 'Hata'), 'error');
  }
}

function onInstalledModsChange(e) {
  const input = e.target.closest('[data-file-toggle]');
  const row = input?.closest('[data-file]');
  if (row) toggleInstalledMod(row.dataset.file, input.checked, input);
}

function onInstalledModsClick(e) {
  if (e.target.closest('[data-mods-goto="modrinth"]')) {
    switchModsManagerTab('modrinth');
    return;
  }
  const row = e.target.closest('[data-file-remove]')?.closest('[data-file]');
  if (row) removeInstalledMod(row.dataset.file, 'Mod silinemedi: ');
}

export async function onAddModFile() {
  if (modsManager.isProtected) {
    showToast('Zarno Pack korumalı sürümdür; ekstra mod eklenemez.', 'warning');
    return;
  }
  const res = await callNative('addModsDialog', getActiveInstanceId());
  if (res && res.success) {
    showToast((Number(res.copiedCount) || 0) + ' mod başarıyla eklendi!');
    await refreshInstalledModsList();
  } else if (res && res.error) {
    showToast('Mod ekleme hatası: ' + res.error, 'error');
  }
}

export function onOpenModsFolder() {
  if (modsManager.isProtected) {
    showToast('Zarno Pack korumalı sürümdür; klasör değiştirilemez.', 'warning');
    return;
  }
  window.electronAPI.openModsFolder(getActiveInstanceId());
}

// Base64 of the bytes; the binary text is built in slices so that no call gets too many arguments.
function bytesToBase64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += BASE64_CHUNK_BYTES) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + BASE64_CHUNK_BYTES));
  }
  return btoa(binary);
}

async function fileToBase64(file) {
  return bytesToBase64(new Uint8Array(await file.arrayBuffer()));
}

export async function installDroppedModFiles(files) {
  if (modsManager.isProtected) {
    showToast('Zarno Pack korumalı sürümdür; mod sürüklenip eklenemez.', 'warning');
    return;
  }
  const kept = files.filter((f) => /\.(jar|disabled)$/i.test(String(f?.name ?? '')));
  if (!kept.length) {
    showToast('Lütfen sadece geçerli .jar uzantılı mod dosyalarını sürükleyin!', 'error');
    return;
  }
  const instanceId = getActiveInstanceId();
  const paths = kept.map((f) => (typeof f.path === 'string' ? f.path : ''));
  let res;
  try {
    res = paths.every(Boolean)
      ? await callNative('installDroppedMods', instanceId, paths)
      : await callNative('installDroppedModsData', instanceId,
        await Promise.all(kept.map(async (f) => ({ name: f.name, dataBase64: await fileToBase64(f) }))));
  } catch (err) {
    res = { success: false, error: err?.message };
  }
  if (res && res.success) {
    showToast((Number(res.copiedCount) || 0) + ' adet mod başarıyla yüklendi!');
    await refreshInstalledModsList();
  } else {
    showToast('Mod yükleme hatası: ' + ((res && res.error) || 'Bilinmeyen hata'), 'error');
  }
}

function bindModsDropZone(card) {
  let depth = 0;
  const carriesFiles = (e) => Array.from(e.dataTransfer?.types || []).includes('Files');
  card.addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    depth += 1;
    card.classList.add('is-drag-over');
  });
  card.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  card.addEventListener('dragleave', () => {
    depth = Math.max(0, depth - 1);
    if (!depth) card.classList.remove('is-drag-over');
  });
  card.addEventListener('drop', (e) => {
    e.preventDefault();
    depth = 0;
    card.classList.remove('is-drag-over');
    installDroppedModFiles(Array.from(e.dataTransfer?.files || []));
  });
}

// ---- Mods, packs and media: Modrinth mod search ----

function modrinthSearchFacets(ctx) {
  const facets = [['project_type:mod'], ['categories:' + ctx.loader]];
  if (!modsManager.loose) facets.push(['versions:' + ctx.version]);
  if (modsManager.category !== 'all') facets.push(['categories:' + modsManager.category]);
  return facets;
}

async function fetchModalModrinthMods(offset = 0) {
  const state = modsManager;
  const seq = ++state.seq;
  const ctx = getModsTargetContext();
  state.offset = Math.max(0, Math.floor(Number(offset) || 0));
  state.loading = true;
  renderModrinthResults();
  try {
    const data = await modrinthGet('/search', {
      query: state.query,
      limit: String(MODRINTH_PAGE_SIZE),
      offset: String(state.offset),
      index: state.query ? 'relevance' : 'downloads',
      facets: JSON.stringify(modrinthSearchFacets(ctx)),
    });
    if (seq !== state.seq) return;
    state.hits = Array.isArray(data?.hits) ? data.hits.filter((h) => h && typeof h === 'object') : [];
    state.total = Math.max(0, Math.floor(Number(data?.total_hits) || 0));
    state.error = '';
  } catch (err) {
    if (seq !== state.seq) return;
    state.hits = [];
    state.total = 0;
    state.error = err?.message || 'İnternet bağlantınızı kontrol edip tekrar deneyin.';
  }
  state.loading = false;
  renderModrinthResults();
}

function renderModrinthResults() {
  const box = $('mr-results');
  const state = modsManager;
  const ctx = getModsTargetContext();
  updateModrinthControls(ctx);
  if (!box) return;
  if (state.loading) {
    setHtml(box, emptyStateHtml({ icon: 'fa-spinner fa-spin', title: 'Modrinth kütüphanesi taranıyor...',
      text: ctx.version + ' · ' + ctx.label + ' uyumlu modlar getiriliyor.' }));
  } else if (state.error) {
    setHtml(box, emptyStateHtml({ icon: 'fa-plug-circle-xmark', title: 'Modrinth bağlantısı kurulamadı', text: state.error,
      action: html`<button class="accent-btn" data-mr-retry type="button"><i class="fa-solid fa-rotate-right"></i> Tekrar Dene</button>` }));
  } else if (!state.hits.length) {
    setHtml(box, emptyStateHtml({ icon: 'fa-ghost', title: 'Eşleşen Modrinth modu bulunamadı',
      text: state.loose ? 'Farklı bir arama kelimesi veya kategori deneyin.' : "Modrinth'te " + ctx.version + ' etiketi henüz eklenmemiş olabilir.',
      action: state.loose ? '' : html`<button class="accent-btn" data-mr-loose-search type="button"><i class="fa-solid fa-globe"></i> Tüm MC Sürümlerinde Ara</button>` }));
  } else {
    setHtml(box, state.hits.map((hit, i) => modrinthModCardHtml(hit, i, ctx)));
  }
}

function modrinthModCardHtml(hit, index, ctx) {
  const file = findInstalledModFile(hit, modsManager.installed);
  const tags = [{ text: ctx.label, cls: 'mr-tag--loader' }];
  if (file) tags.push({ text: 'Yüklü (' + file + ')', cls: 'mr-tag--installed' });
  const action = file
    ? html`<button class="ghost-btn ghost-btn--danger" data-mr-remove type="button"><i class="fa-solid fa-trash"></i> Yüklü · Kaldır</button>`
    : html`<button class="accent-btn" data-mr-install type="button"><i class="fa-solid fa-download"></i> İndir &amp; Kur</button>`;
  return modrinthCardHtml(hit, index, { fallbackTitle: 'Mod', tags, action });
}

function updateModrinthControls(ctx) {
  const state = modsManager;
  setText('mr-page-label', 'Sayfa ' + (Math.floor(state.offset / MODRINTH_PAGE_SIZE) + 1));
  const prev = $('mr-prev-btn');
  if (prev) prev.disabled = state.loading || state.offset <= 0;
  const next = $('mr-next-btn');
  if (next) next.disabled = state.loading || state.offset + MODRINTH_PAGE_SIZE >= state.total;
  setText('mr-total-label', state.total > 0
    ? state.total.toLocaleString('tr-TR') + ' uyumlu mod · Modrinth API'
    : 'Modrinth V2 API · Doğrulanmış .jar');
  setText('mr-loose-label', state.loose ? 'Tüm MC Sürümleri' : ctx.version + ' Kilitli');
  const loose = $('mr-loose-toggle');
  if (loose) {
    loose.classList.toggle('active', state.loose);
    loose.setAttribute('aria-pressed', String(state.loose));
  }
  document.querySelectorAll('[data-mr-cat]').forEach((chip) => chip.classList.toggle('active', chip.dataset.mrCat === state.category));
}

function searchModrinthFromInput() {
  modsManager.query = String($('mr-search-input')?.value ?? '').trim();
  fetchModalModrinthMods(0);
}

export async function installModrinthMod(hit, button) {
  const instanceId = getActiveInstanceId();
  if (isProtectedZarnoPack(instanceId) === true) {
    showToast('Zarno Pack korumalı sürümdür; harici mod eklenemez.', 'warning');
    return;
  }
  const ctx = getModsTargetContext();
  const loose = modsManager.loose;
  const title = hit.title || hit.slug || 'Mod';
  const original = button.innerHTML;
  button.disabled = true;
  button.textContent = 'Kuruluyor...';
  try {
    const params = { loaders: JSON.stringify([ctx.loader]) };
    if (!loose) params.game_versions = JSON.stringify([ctx.version]);
    const versions = await modrinthGet('/project/' + encodeURIComponent(hit.slug || hit.project_id || '') + '/version', params);
    if (!Array.isArray(versions) || !versions.length) {
      throw new Error(loose
        ? '"' + title + '" için ' + ctx.label + ' uyumlu .jar bulunamadı.'
        : '"' + title + '" modunun ' + ctx.version + ' (' + ctx.label + ') sürümü henüz yok. Üstteki "' + ctx.version + ' Kilitli" filtresini kapatıp tekrar deneyin.');
    }
    const file = pickModrinthFile(versions[0], '.jar');
    if (!file || !file.url || !file.filename) throw new Error('İndirilebilir .jar dosyası bulunamadı.');
    const res = await callNative('installInstanceMod', instanceId, String(file.url), String(file.filename));
    if (!res || !res.success) throw new Error((res && (res.error || res.message)) || 'Mod diske yazılamadı.');
    const saved = res.filename || file.filename;
    rememberSlugFile(hit.slug, saved, instanceId);
    showToast(title + ' (' + saved + ') profile kuruldu!');
    await refreshInstalledModsList();
  } catch (err) {
    showToast(err?.message || 'Mod indirilirken hata oluştu.', 'error');
    button.disabled = false;
    button.innerHTML = original;
  }
}

function onModrinthResultsClick(e) {
  if (e.target.closest('[data-mr-retry]')) {
    fetchModalModrinthMods(modsManager.offset);
    return;
  }
  if (e.target.closest('[data-mr-loose-search]')) {
    modsManager.loose = true;
    fetchModalModrinthMods(0);
    return;
  }
  const card = e.target.closest('[data-hit-index]');
  const hit = card ? modsManager.hits[Number(card.dataset.hitIndex)] : null;
  if (!hit) return;
  const install = e.target.closest('[data-mr-install]');
  if (install) {
    installModrinthMod(hit, install);
  } else if (e.target.closest('[data-mr-remove]')) {
    const file = findInstalledModFile(hit, modsManager.installed);
    if (file) removeInstalledMod(file, 'Mod kaldırılamadı: ');
  }
}

function onModsManagerKey(e) {
  if (e.key !== 'Escape' || !isShown($('mods-manager-overlay')) || isShown($('confirm-overlay'))) return;
  closeModManagerModal();
}

export function initModsManagerUI() {
  if (modsManager.bound) return;
  const overlay = $('mods-manager-overlay');
  if (!overlay) return;
  modsManager.bound = true;
  const on = (id, type, handler) => $(id)?.addEventListener(type, handler);

  on('mods-manager-close', 'click', closeModManagerModal);
  overlay.addEventListener('click', (e) => { if (e.target === overlay) closeModManagerModal(); });
  document.addEventListener('keydown', onModsManagerKey);
  document.querySelectorAll('[data-mods-tab]').forEach((btn) => btn.addEventListener('click', () => switchModsManagerTab(btn.dataset.modsTab)));

  on('mods-search-input', 'input', renderInstalledMods);
  on('mods-installed-list', 'change', onInstalledModsChange);
  on('mods-installed-list', 'click', onInstalledModsClick);
  on('btn-add-mod-file', 'click', onAddModFile);
  on('btn-open-mods-folder', 'click', onOpenModsFolder);
  const card = $('mods-manager-card');
  if (card) bindModsDropZone(card);

  on('mr-search-btn', 'click', searchModrinthFromInput);
  on('mr-search-input', 'keydown', (e) => { if (e.key === 'Enter') searchModrinthFromInput(); });
  on('mr-loose-toggle', 'click', () => {
    modsManager.loose = !modsManager.loose;
    fetchModalModrinthMods(0);
  });
  document.querySelectorAll('[data-mr-cat]').forEach((chip) => chip.addEventListener('click', () => {
    modsManager.category = chip.dataset.mrCat || 'all';
    fetchModalModrinthMods(0);
  }));
  on('mr-prev-btn', 'click', () => fetchModalModrinthMods(modsManager.offset - MODRINTH_PAGE_SIZE));
  on('mr-next-btn', 'click', () => fetchModalModrinthMods(modsManager.offset + MODRINTH_PAGE_SIZE));
  on('mr-results', 'click', onModrinthResultsClick);
  renderModrinthResults();
}

