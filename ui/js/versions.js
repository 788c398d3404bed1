// Versions and instances: instance list, selection, versions view, home picker, add dialog.

import {
  $, html, safeUrl, setHtml, showToast, sizedImage, VERSION_STAGE_WIDTH, VERSION_THUMB_WIDTH, WALLPAPER_CARD_WIDTH,
} from './core.js';
import { setLaunchStatus } from './launch.js';
import { openModManagerModal } from './mods.js';
import { setText } from './session-store.js';
import { saveSettings } from './settings.js';
import { clickTab } from './shell.js';
import { applyWallpaper, cssUrl, setWindowPicture } from './theme.js';

/* ======================================================================
 * Versions and instances
 * ====================================================================== */

const ZARNO_PACK_UUID = 'zarno-pack-default';
export const ZARNO_PACK_FULL_ID = '26.2-Sodium-zarno-pack-default';
const ZARNO_PACK_RECORD = Object.freeze({
  id: '26.2',
  type: 'Sodium',
  name: 'Zarno Pack',
  banner: 'assets/versions/1.png',
  uuid: ZARNO_PACK_UUID,
  locked: true,
  desc: 'Özel Zarno Edition (zarno-26.2) sürümü. ModMenü, mods klasörü ve kaynak paketi müdahalesine kapalıdır.',
});
const LEGACY_PACK_SELECTIONS = ['1.21.4-Sodium-zarno-pack-default', '1.21.4-TexturePack'];
const VERSION_BANNER_COUNT = 12;
const DEFAULT_VERSION_DESC = 'Zarno Network için optimize edilmiş modern Minecraft sürümü.';

// Built-in Minecraft versions of the add dialog, newest first: [id, subtitle].
const ADD_VERSION_CATALOG = [
  ['26.3'], ['26.2'], ['26.1.2'], ['26.1.1'], ['26.1', 'Tiny Takeover'], ['1.21.11'], ['1.21.10'], ['1.21.9'], ['1.21.6'],
  ['1.21.5'], ['1.21.4', 'The Garden Awakens'], ['1.21.3'], ['1.21.2', 'Bundles of Bravery'], ['1.21.1'],
  ['1.21', 'Tricky Trials'], ['1.20.6', 'Armored Paws'], ['1.20.5'], ['1.20.4'], ['1.20.3'], ['1.20.2'], ['1.20.1'],
  ['1.20', 'Trails & Tales'], ['1.19.4'], ['1.19.3'], ['1.19.2'], ['1.19.1'], ['1.19', 'The Wild Update'], ['1.18.2'],
  ['1.18.1'], ['1.18', 'Caves & Cliffs: Part II'], ['1.17.1'], ['1.17', 'Caves & Cliffs: Part I'], ['1.16.5', 'Nether Update'],
  ['1.16.4'], ['1.16.3'], ['1.16.2'], ['1.16.1'], ['1.16'], ['1.15.2', 'Buzzy Bees'], ['1.15.1'], ['1.15'],
  ['1.14.4', 'Village & Pillage'], ['1.14.3'], ['1.14.2'], ['1.14.1'], ['1.14'], ['1.13.2', 'Update Aquatic'], ['1.13.1'],
  ['1.13'], ['1.12.2', 'World of Color'], ['1.12.1'], ['1.12'], ['1.11.2', 'Exploration Update'], ['1.11'],
  ['1.10.2', 'Frostburn Update'], ['1.10'], ['1.9.4', 'Combat Update'], ['1.9'], ['1.8.9', 'PvP Standard'], ['1.8.8'],
  ['1.8', 'Bountiful Update'], ['1.7.10', 'The Update that Changed the World'], ['1.7.2'], ['1.6.4', 'Horse Update'],
  ['1.5.2', 'Redstone Update'], ['1.4.7', 'Pretty Scary Update'], ['1.2.5', 'Classic'],
].map(([id, subtitle]) => ({ id, subtitle: subtitle || 'Standart Sürüm' }));

// The saved versions as last read, the selected one's full id and its banner picture.
let latestSavedVersions = [];
let activeVersionFullId = '';
let activeVersionBanner = '';

export function getLatestSavedVersions() { return latestSavedVersions; }
export function getActiveVersionFullId() { return activeVersionFullId; }
export function getActiveVersionBanner() { return activeVersionBanner; }
export function setActiveVersionBanner(banner) { activeVersionBanner = banner; }

export function getVersionFullId(v, index) {
  if (!v) return '';
  if (v.special) return v.id + '-TexturePack';
  const tail = v.uuid !== undefined && v.uuid !== null && v.uuid !== '' ? v.uuid : index;
  return v.id + '-' + v.type + '-' + tail;
}

export function isProtectedZarnoPack(v) {
  if (typeof v === 'string') {
    const text = v.toLowerCase();
    return text.includes('zarno-pack-default') || text.includes('zarno_pack_default') || text.includes('texturepack');
  }
  return !!v && typeof v === 'object' && (v.uuid === ZARNO_PACK_UUID || v.locked === true);
}

function versionEngineLabel(v) { return v.special ? 'Texture Pack' : String(v.type ?? ''); }
function versionDisplayName(v) { return v.name || 'Minecraft ' + v.id; }
function versionBanner(v, index) {
  return v.banner || 'assets/versions/' + ((index % VERSION_BANNER_COUNT) + 1) + '.png';
}

// The canonical protected pack first (inserted or repaired in place); tells whether the list changed.
function ensureProtectedPack(list) {
  const at = list.findIndex((v) => v && v.uuid === ZARNO_PACK_UUID);
  if (at < 0) {
    list.unshift({ ...ZARNO_PACK_RECORD });
    return true;
  }
  const stored = list[at];
  const differs = ['id', 'type', 'locked', 'name', 'desc'].some((key) => stored[key] !== ZARNO_PACK_RECORD[key]);
  if (differs) list[at] = { ...ZARNO_PACK_RECORD };
  return differs;
}

async function readCustomInstances() {
  try {
    const list = await window.electronAPI.getCustomInstances();
    return Array.isArray(list) ? list.filter((v) => v && typeof v === 'object') : [];
  } catch (e) {
    return [];
  }
}

async function saveCustomInstances(list) {
  try {
    await window.electronAPI.saveCustomInstances(list);
  } catch (e) {
    console.error('[Zarno] instance list not saved:', e);
  }
}

function storedVersionSelection() {
  const stored = localStorage.getItem('zarno-selected-version') || '';
  if (LEGACY_PACK_SELECTIONS.includes(stored)) {
    localStorage.setItem('zarno-selected-version', ZARNO_PACK_FULL_ID);
    return ZARNO_PACK_FULL_ID;
  }
  return stored;
}

// Exact full id, else the first entry whose "id-type-" begins the wanted value, else the first entry.
function findVersionForSelection(list, wanted) {
  const exact = list.findIndex((v, i) => getVersionFullId(v, i) === wanted);
  if (exact >= 0) return exact;
  const prefixed = list.findIndex((v) => wanted.startsWith(v.id + '-' + v.type + '-'));
  return prefixed >= 0 ? prefixed : 0;
}

function setPlayButtonAvailable(available) {
  const btn = $('play-btn');
  if (!btn) return;
  btn.style.opacity = available ? '' : '0.5';
  btn.style.pointerEvents = available ? '' : 'none';
}

function showEmptyVersionState(grid) {
  setHtml(grid, html`<div class="versions-empty">
    <i class="fa-solid fa-cubes"></i>
    <div class="versions-empty__title">Henüz hiç sürümünüz yok</div>
    <div class="versions-empty__text">Oynamaya başlamak için yukarıdaki '+ YENİ SÜRÜM EKLE' butonuna basın ve istediğiniz Minecraft sürümünü oluşturun.</div>
  </div>`);
  setPlayButtonAvailable(false);
  setText('home-hero-title', 'SÜRÜM YOK');
  setText('home-engine-badge', 'YOK');
  setText('home-hero-desc', 'Lütfen kütüphanenizden yeni bir sürüm ekleyerek oynamaya başlayın.');
  setLaunchStatus('YOK', '#888');
}

function versionRowHtml(v, index, activeId) {
  const fullId = getVersionFullId(v, index);
  const engine = versionEngineLabel(v);
  const active = fullId === activeId;
  const locked = isProtectedZarnoPack(v);
  return html`<div class="ver-card${active ? ' is-active' : ''}" data-version="${fullId}" data-index="${index}"
      data-vtype="${engine.toLowerCase()}" data-vsearch="${[versionDisplayName(v), v.id, engine].join(' ').toLowerCase()}"
      data-banner="${versionBanner(v, index)}">
    <img class="ver-card__thumb" src="${sizedImage(safeUrl(versionBanner(v, index), 'assets/versions/1.png'), VERSION_THUMB_WIDTH)}" alt="">
    <div class="ver-card__text">
      <span class="ver-card__name">${versionDisplayName(v)}</span>
      <span class="ver-card__meta">${v.id} · ${engine}</span>
    </div>
    <span class="ver-card__check" title="Seçili"><i class="fa-solid fa-circle-check"></i></span>
    <button class="ver-card__play accent-btn" type="button">${active ? 'Seçili · Oyna' : 'Seç ve Başlat'}</button>
    ${locked
    ? html`<span class="ver-card__lock" title="Korumalı Resmi Sürüm"><i class="fa-solid fa-lock"></i></span>`
    : html`<button class="ver-card__delete icon-btn" type="button" title="Profili Sil"><i class="fa-solid fa-trash"></i></button>`}
  </div>`;
}

function versionForCard(card) {
  const list = latestSavedVersions || [];
  const index = Number(card.dataset.index);
  return Number.isInteger(index) && list[index] ? { v: list[index], index } : null;
}

function onVersionGridClick(e) {
  const card = e.target.closest('.ver-card');
  if (!card) return;
  const found = versionForCard(card);
  if (!found) return;
  if (e.target.closest('.ver-card__delete')) {
    deleteCustomVersion(found.v.uuid);
    return;
  }
  selectVersion(found.v, card.dataset.version);
  if (e.target.closest('.ver-card__play')) playSelectedVersionFromVersions();
}

export async function populateVersionUI() {
  const select = $('version-select');
  const grid = $('versions-list-grid');
  if (select) select.innerHTML = '';
  if (grid) grid.innerHTML = '';

  const list = await readCustomInstances();
  if (ensureProtectedPack(list)) await saveCustomInstances(list);
  const wanted = storedVersionSelection();

  latestSavedVersions = list;
  renderHomeVersionDropdown(list);
  setText('ver-rail-count', list.length);
  if (!list.length) {
    showEmptyVersionState(grid);
    return;
  }

  setPlayButtonAvailable(true);
  const chosen = findVersionForSelection(list, wanted || getVersionFullId(list[0], 0));
  const activeId = getVersionFullId(list[chosen], chosen);
  list.forEach((v, index) => {
    if (select) select.add(new Option(v.name || 'Minecraft ' + v.id + ' ' + v.type, getVersionFullId(v, index)));
  });
  setHtml(grid, list.map((v, index) => versionRowHtml(v, index, activeId)));
  showVersionSelection(list[chosen], activeId);
  applyVersionsFilter();
}

// A user's choice is also stored in the settings; the list's own selection at start is not, so the
// stored settings are never rewritten before the user changes anything.
export function selectVersion(v, fullId) {
  if (!v) return;
  showVersionSelection(v, fullId);
  saveSettings();
}

function showVersionSelection(v, fullId) {
  const select = $('version-select');
  if (select) {
    if (![...select.options].some((o) => o.value === fullId)) select.add(new Option(versionDisplayName(v), fullId));
    select.value = fullId;
  }
  localStorage.setItem('zarno-selected-version', fullId);
  activeVersionFullId = fullId;

  const locked = isProtectedZarnoPack(v);
  setText('home-engine-badge', v.special ? 'TEXTURE PACK' : String(v.type ?? '').toUpperCase());
  setText('home-hero-title', locked ? 'Zarno Network' : versionDisplayName(v));
  setText('home-hero-desc', v.desc || v.name || DEFAULT_VERSION_DESC);
  if (v.banner) showVersionBanner(v.banner);
  setText('home-version-pill-text', v.id ? v.id + ' · ' + v.type : '1.21.4');
  markHomeVersionOption(fullId);
  closeHomeVersionMenu();

  document.querySelectorAll('[data-version]').forEach((el) => {
    const active = el.dataset.version === fullId;
    el.classList.toggle('active', active);
    if (!el.classList.contains('ver-card')) return;
    el.classList.toggle('is-active', active);
    const label = el.querySelector('.ver-card__play');
    if (label) label.textContent = active ? 'Seçili · Oyna' : 'Seç ve Başlat';
  });
  renderVersionStage(v, fullId);
}

// The instance banner also backs the home hero and, with the "default" wallpaper, the whole window.
export function showVersionBanner(banner) {
  const address = safeUrl(banner, '');
  if (!address) return;
  setActiveVersionBanner(banner);
  const card = document.querySelector('.wallpaper-preset-card[data-wallpaper="default"]');
  if (card) card.style.setProperty('--wp', cssUrl(sizedImage(banner, WALLPAPER_CARD_WIDTH)));
  if ((localStorage.getItem('zarno-wallpaper-pref') || 'default') !== 'default') return;
  applyWallpaper('default');
  document.querySelectorAll('.bento-hero-bg').forEach((el) => setWindowPicture(el, banner));
}

function activeVersionRecord() {
  const list = latestSavedVersions || [];
  const id = activeVersionFullId;
  const index = list.findIndex((v, i) => getVersionFullId(v, i) === id);
  return index >= 0 ? { v: list[index], index, fullId: id } : null;
}

const VERSION_ENGINE_LINES = { Sodium: 'Sodium + Fabric', OptiFine: 'OptiFine HD' };

function renderVersionStage(v, fullId, bannerOverride) {
  if (!$('ver-stage')) return;
  const row = document.querySelector('.ver-card[data-version="' + CSS.escape(fullId || '') + '"]');
  const banner = bannerOverride || v.banner || row?.dataset.banner || 'assets/versions/1.png';
  const bannerEl = $('ver-stage-banner');
  if (bannerEl) bannerEl.style.backgroundImage = cssUrl(sizedImage(safeUrl(banner, 'assets/versions/1.png'), VERSION_STAGE_WIDTH));
  const locked = isProtectedZarnoPack(v);
  const show = (id, visible) => { const el = $(id); if (el) el.style.display = visible ? '' : 'none'; };
  show('ver-stage-lock', locked);
  show('ver-stage-locked-note', locked);
  show('ver-stage-folder-btn', !locked);
  show('ver-stage-delete-btn', !locked);
  if (locked) {
    setText('ver-stage-engine', 'Zarno 26.2');
    setText('ver-stage-title', 'Zarno Pack');
    setText('ver-stage-desc', v.desc || ZARNO_PACK_RECORD.desc);
    setText('ver-stage-version', 'Zarno Edition ' + v.id);
    setText('ver-stage-engine-line', 'Zarno Core (Kapalı)');
    setText('ver-stage-origin', 'Özel Sürüm (zarno-26.2)');
    setText('ver-stage-locked-note', 'Bu sürüm korumalıdır: mod, klasör ve kaynak paketi müdahalesine kapalıdır.');
    show('ver-stage-mods-btn', false);
    return;
  }
  const engine = versionEngineLabel(v);
  setText('ver-stage-engine', engine);
  setText('ver-stage-title', versionDisplayName(v));
  setText('ver-stage-desc', v.desc || engine + ' motoru ile hazırlanmış Minecraft ' + v.id + ' kurulumu.');
  setText('ver-stage-version', 'Minecraft ' + v.id);
  setText('ver-stage-engine-line', VERSION_ENGINE_LINES[v.type] || engine);
  setText('ver-stage-origin', 'Özel Profil');
  show('ver-stage-mods-btn', v.type !== 'Vanilla');
}

// Selects, goes home and presses Play once the home view is in place.
function playSelectedVersionFromVersions() {
  clickTab('home');
  setTimeout(() => $('play-btn')?.click(), 220);
}

function bindVersionStage() {
  const on = (id, handler) => $(id)?.addEventListener('click', handler);
  on('ver-stage-play-btn', () => {
    const active = activeVersionRecord();
    if (active) selectVersion(active.v, active.fullId);
    playSelectedVersionFromVersions();
  });
  on('ver-stage-mods-btn', () => {
    const active = activeVersionRecord();
    if (!active) return;
    if (isProtectedZarnoPack(active.v)) {
      showToast('Zarno Pack korumalı sürümdür; mod eklenemez veya değiştirilemez.', 'warning');
      return;
    }
    openModManagerModal(active.v);
  });
  on('ver-stage-folder-btn', () => {
    const active = activeVersionRecord();
    if (active && isProtectedZarnoPack(active.v)) {
      showToast('Zarno Pack korumalıdır; klasör düzenlemeye kapalıdır.', 'warning');
      return;
    }
    window.electronAPI.openGameFolder();
  });
  on('ver-stage-delete-btn', () => {
    const active = activeVersionRecord();
    if (active) deleteCustomVersion(active.v.uuid);
  });
  $('versions-list-grid')?.addEventListener('click', onVersionGridClick);
}

function applyVersionsFilter() {
  const chip = document.querySelector('.horizon-filter-chip.active[data-vfilter]');
  const filter = chip ? chip.dataset.vfilter : 'all';
  const query = String($('versions-search-input')?.value ?? '').trim().toLowerCase();
  const rows = [...document.querySelectorAll('#versions-list-grid .ver-card')];
  let visible = 0;
  rows.forEach((row) => {
    const shown = (filter === 'all' || (row.dataset.vtype || '').includes(filter))
      && (!query || (row.dataset.vsearch || '').includes(query));
    row.style.display = shown ? '' : 'none';
    if (shown) visible += 1;
  });
  const total = (latestSavedVersions || []).length;
  if (rows.length) setText('ver-rail-count', visible < rows.length ? visible + '/' + total : visible);
}

function bindVersionsFilter() {
  document.querySelectorAll('.horizon-filter-chip[data-vfilter]').forEach((chip) => {
    chip.addEventListener('click', () => {
      document.querySelectorAll('.horizon-filter-chip[data-vfilter]').forEach((c) => c.classList.toggle('active', c === chip));
      applyVersionsFilter();
    });
  });
  $('versions-search-input')?.addEventListener('input', applyVersionsFilter);
}

export async function deleteCustomVersion(uuid) {
  const list = await readCustomInstances();
  const target = list.find((v) => v.uuid === uuid);
  if (uuid === ZARNO_PACK_UUID || (target && isProtectedZarnoPack(target))) {
    showToast('Zarno Pack resmi korumalı bir sürümdür; silinemez.', 'warning');
    return;
  }
  await saveCustomInstances(list.filter((v) => v.uuid !== uuid));
  showToast((target ? versionDisplayName(target) : 'Sürüm') + ' silindi.', 'info');
  await populateVersionUI();
}

// ---- Home version picker ----

const HOME_MENU = { top: 74, bottom: 14, gap: 8, minBelow: 190, minHeight: 120, maxHeight: 286, edge: 12, width: 340 };

function renderHomeVersionDropdown(list) {
  const menu = $('home-version-dropdown-menu');
  if (!menu) return;
  const active = activeVersionFullId || localStorage.getItem('zarno-selected-version') || '';
  const options = (list || []).map((v, index) => {
    const fullId = getVersionFullId(v, index);
    const locked = isProtectedZarnoPack(v);
    return html`<button class="home-ver-option${fullId === active ? ' active' : ''}" type="button" data-version="${fullId}" data-index="${index}">
      <img class="home-ver-option__thumb" src="${sizedImage(safeUrl(versionBanner(v, index), 'assets/versions/1.png'), VERSION_THUMB_WIDTH)}" alt="">
      <span class="home-ver-option__name">${locked ? html`<i class="fa-solid fa-lock"></i> Zarno Pack` : versionDisplayName(v)}</span>
      <span class="home-ver-option__tag">${v.special ? 'Paket' : v.id + ' · ' + v.type}</span>
    </button>`;
  });
  setHtml(menu, [...options, html`<button class="home-ver-option home-ver-option--manage" type="button" data-manage="1">
    <i class="fa-solid fa-sliders"></i><span class="home-ver-option__name">Sürümleri yönet</span></button>`]);
}

function markHomeVersionOption(fullId) {
  document.querySelectorAll('#home-version-dropdown-menu .home-ver-option[data-version]').forEach((el) => {
    el.classList.toggle('active', el.dataset.version === fullId);
  });
}

function isHomeVersionMenuOpen() {
  const menu = $('home-version-dropdown-menu');
  return !!menu && menu.style.display !== 'none';
}

export function closeHomeVersionMenu() {
  const menu = $('home-version-dropdown-menu');
  if (menu) menu.style.display = 'none';
}

function placeHomeVersionMenu() {
  const menu = $('home-version-dropdown-menu');
  const btn = $('home-version-picker-btn');
  if (!menu || !btn || !isHomeVersionMenuOpen()) return;
  const rect = btn.getBoundingClientRect();
  const spaceBelow = window.innerHeight - rect.bottom - HOME_MENU.gap - HOME_MENU.bottom;
  const spaceAbove = rect.top - HOME_MENU.gap - HOME_MENU.top;
  const below = spaceBelow >= HOME_MENU.minBelow || spaceBelow > spaceAbove;
  const maxHeight = Math.min(HOME_MENU.maxHeight, Math.max(HOME_MENU.minHeight, below ? spaceBelow : spaceAbove));
  menu.style.maxHeight = maxHeight + 'px';
  menu.style.left = Math.max(HOME_MENU.edge, Math.min(rect.left, window.innerWidth - HOME_MENU.width)) + 'px';
  menu.style.top = (below ? rect.bottom + HOME_MENU.gap : rect.top - HOME_MENU.gap - menu.offsetHeight) + 'px';
}

async function toggleHomeVersionMenu(e) {
  e.stopPropagation();
  if (isHomeVersionMenuOpen()) {
    closeHomeVersionMenu();
    return;
  }
  if (!(latestSavedVersions || []).length) {
    latestSavedVersions = await readCustomInstances();
    renderHomeVersionDropdown(latestSavedVersions);
  }
  const menu = $('home-version-dropdown-menu');
  if (!menu) return;
  menu.style.display = 'block';
  placeHomeVersionMenu();
}

function onHomeVersionMenuClick(e) {
  const option = e.target.closest('.home-ver-option');
  if (!option) return;
  closeHomeVersionMenu();
  if (option.dataset.manage) {
    clickTab('versions');
    return;
  }
  const v = (latestSavedVersions || [])[Number(option.dataset.index)];
  if (v) selectVersion(v, option.dataset.version);
}

export function bindHomeVersionPicker() {
  const menu = $('home-version-dropdown-menu');
  const btn = $('home-version-picker-btn');
  if (!menu || !btn) return;
  document.body.appendChild(menu);
  renderHomeVersionDropdown(latestSavedVersions);
  btn.addEventListener('click', toggleHomeVersionMenu);
  menu.addEventListener('click', onHomeVersionMenuClick);
  document.addEventListener('click', (e) => {
    if (isHomeVersionMenuOpen() && !menu.contains(e.target) && !btn.contains(e.target)) closeHomeVersionMenu();
  });
  document.querySelectorAll('.nav-tab').forEach((tab) => tab.addEventListener('click', closeHomeVersionMenu));
  window.addEventListener('resize', placeHomeVersionMenu);
}

// ---- Add-version dialog ----

const addVersionPicker = { era: 'all', query: '', id: ADD_VERSION_CATALOG[0].id, engine: 'Sodium' };

function versionEra(id) {
  if (id.startsWith('26.') || id.startsWith('1.21')) return 'modern';
  const minor = Number(id.split('.')[1]);
  return id.startsWith('1.') && minor >= 16 && minor <= 20 ? 'mid' : 'classic';
}

function addVersionChoices() {
  const query = addVersionPicker.query.trim().toLowerCase();
  return ADD_VERSION_CATALOG.filter((entry) => {
    if (addVersionPicker.era !== 'all' && versionEra(entry.id) !== addVersionPicker.era) return false;
    const text = ('Minecraft ' + entry.id + ' ' + entry.subtitle).toLowerCase();
    return !query || entry.id.includes(query) || entry.subtitle.toLowerCase().includes(query) || text.includes(query);
  });
}

function refreshAddVersionPicker() {
  const listEl = $('add-version-choice-list');
  if (listEl) {
    const choices = addVersionChoices();
    setHtml(listEl, choices.length
      ? choices.map((entry) => html`<button class="add-ver-choice${entry.id === addVersionPicker.id ? ' active' : ''}" type="button" data-id="${entry.id}">
          <span class="add-ver-choice__name">Minecraft ${entry.id}</span>
          <span class="add-ver-choice__sub">${entry.subtitle}</span>
        </button>`)
      : html`<div class="add-ver-empty">Aramanızla eşleşen Minecraft sürümü bulunamadı.</div>`);
  }
  document.querySelectorAll('.add-ver-era-chip').forEach((chip) => chip.classList.toggle('active', chip.dataset.era === addVersionPicker.era));
  document.querySelectorAll('.add-ver-engine-card').forEach((card) => card.classList.toggle('active', card.dataset.engine === addVersionPicker.engine));
  setText('add-version-summary-id', addVersionPicker.id);
  setText('add-version-summary-text', 'Minecraft ' + addVersionPicker.id + ' · ' + addVersionPicker.engine);
}

function openAddVersionModal() {
  const overlay = $('add-version-overlay');
  if (!overlay) return;
  addVersionPicker.era = 'all';
  addVersionPicker.query = '';
  const search = $('add-version-search-input');
  if (search) search.value = '';
  refreshAddVersionPicker();
  overlay.style.display = 'flex';
}

function closeAddVersionModal() {
  const overlay = $('add-version-overlay');
  if (overlay) overlay.style.display = 'none';
}

function randomBase36(length) {
  const bytes = crypto.getRandomValues(new Uint8Array(length));
  return [...bytes].map((b) => (b % 36).toString(36)).join('');
}

async function createVersionFromPicker() {
  const { id, engine } = addVersionPicker;
  const nameInput = $('new-version-name-input');
  const name = String(nameInput?.value ?? '').trim() || 'Minecraft ' + id + ' ' + engine;
  const list = await readCustomInstances();
  list.push({
    id,
    type: engine,
    name,
    banner: 'assets/versions/' + (1 + Math.floor(Math.random() * VERSION_BANNER_COUNT)) + '.png',
    uuid: 'inst_' + randomBase36(8),
    desc: engine + ' motoru ile güçlendirilmiş ' + id + ' sürümü özel profil.',
  });
  await saveCustomInstances(list);
  if (nameInput) nameInput.value = '';
  closeAddVersionModal();
  showToast(name + ' profili başarıyla oluşturuldu!');
  await populateVersionUI();
}

export function bindAddVersionDialog() {
  const overlay = $('add-version-overlay');
  if (!overlay) return;
  $('btn-add-version-modal')?.addEventListener('click', openAddVersionModal);
  $('close-add-version-modal')?.addEventListener('click', closeAddVersionModal);
  overlay.addEventListener('click', (e) => { if (e.target === overlay) closeAddVersionModal(); });
  $('add-version-search-input')?.addEventListener('input', (e) => {
    addVersionPicker.query = e.target.value;
    refreshAddVersionPicker();
  });
  document.querySelectorAll('.add-ver-era-chip').forEach((chip) => chip.addEventListener('click', () => {
    addVersionPicker.era = chip.dataset.era;
    refreshAddVersionPicker();
  }));
  document.querySelectorAll('.add-ver-engine-card').forEach((card) => card.addEventListener('click', () => {
    addVersionPicker.engine = card.dataset.engine;
    refreshAddVersionPicker();
  }));
  $('add-version-choice-list')?.addEventListener('click', (e) => {
    const choice = e.target.closest('.add-ver-choice');
    if (!choice) return;
    addVersionPicker.id = choice.dataset.id;
    refreshAddVersionPicker();
  });
  $('btn-save-new-version')?.addEventListener('click', createVersionFromPicker);
}

export function bindVersionsUI() {
  bindVersionStage();
  bindVersionsFilter();
}
