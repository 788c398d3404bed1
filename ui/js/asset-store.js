// Asset store: shader and resource pack store of the mod manager, and the mod updater.

import { $, html, setHtml, showToast } from './core.js';
import {
  answerMessage, callNative, emptyStateHtml, fileLabel, getActiveInstanceId, getModsTargetContext,
  installedFileRowHtml, modrinthCardHtml, modrinthGet, pickModrinthFile, refreshInstalledModsList, ZIP_SUFFIX,
} from './mods.js';
import { setText } from './session-store.js';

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

export function onAssetStoreTabShown(tab) {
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

export function onModManagerOpened(instance, ctx, isProtected) {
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

export function initAssetStore() {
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
