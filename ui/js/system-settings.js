// System settings: Java runtimes, storage and changelog panes.

import { $, html, rawHtml, setHtml, showToast } from './core.js';
import { setText } from './session-store.js';
import {
  AUTO_JAVA_LABEL, onUpdateError, saveSettings, selectedJavaPath, setSelectedJavaPath, settingsState,
  setUpdateProgress,
} from './settings.js';

// ---- Java runtimes pane ----

export function showActiveJavaSelection() {
  const path = selectedJavaPath();
  setText('active-java-selection-pill', path || AUTO_JAVA_LABEL);
  $('active-java-selection-pill')?.classList.toggle('is-auto', !path);
}

function javaVersionText(runtime) {
  return runtime.versionString || 'Java ' + (runtime.majorVersion || '?');
}

// The Java program is named as on this system ("java" on Linux, "java.exe" on Windows).
export function showJavaExecutableName(name) {
  if (typeof name !== 'string' || !name.trim()) return;
  settingsState.javaExecutable = name.trim();
  const label = $('btn-add-java-folder')?.querySelector('span');
  if (label) label.textContent = settingsState.javaExecutable + ' Seç';
}

function renderJavaRuntimes(message) {
  const list = $('java-runtime-list');
  if (!list) return;
  showActiveJavaSelection();
  if (message) {
    setHtml(list, html`<div class="java-runtime-empty">${message}</div>`);
    return;
  }
  const chosen = selectedJavaPath().toLowerCase();
  const runtimes = settingsState.javaRuntimes;
  if (!runtimes.length) {
    setHtml(list, html`<div class="java-runtime-empty">${'Sistemde kayıtlı Java bulunamadı. Oyun başlatıldığında uygun Java otomatik indirilir veya "'
      + settingsState.javaExecutable + ' Seç" ile ekleyebilirsin.'}</div>`);
    return;
  }
  setHtml(list, runtimes.map((rt) => {
    const path = String(rt.path ?? '');
    const selected = !!chosen && path.toLowerCase() === chosen;
    return html`<div class="java-runtime-row${selected ? ' is-selected' : ''}" role="button" tabindex="0" data-path="${path}">
      <span class="java-runtime-row__icon"><i class="fa-brands fa-java"></i></span>
      <span class="java-runtime-row__text">
        <span class="java-runtime-row__vendor">${rt.vendor || 'OpenJDK'}${rt.managed ? rawHtml('<span class="java-runtime-row__tag">Dahili</span>') : ''}</span>
        <span class="java-runtime-row__version">${javaVersionText(rt)}</span>
        <span class="java-runtime-row__path">${path}</span>
      </span>
      <span class="java-runtime-row__pick">${selected ? 'Seçili' : 'Seç'}</span>
    </div>`;
  }));
}

function chooseJavaPath(path) {
  setSelectedJavaPath(path);
  saveSettings();
  renderJavaRuntimes();
}

export async function loadJavaRuntimes(notify = false) {
  if (!settingsState.javaRuntimes.length) renderJavaRuntimes('Yüklü Java sürümleri taranıyor...');
  try {
    const answer = await window.electronAPI.listJavaRuntimes();
    if (!answer || !answer.success) throw new Error((answer && answer.error) || 'no answer');
    settingsState.javaRuntimes = Array.isArray(answer.runtimes) ? answer.runtimes.filter((rt) => rt && rt.path) : [];
    renderJavaRuntimes();
    if (notify) showToast(settingsState.javaRuntimes.length + ' Java çalışma ortamı tespit edildi.');
  } catch (e) {
    renderJavaRuntimes('Java taraması başarısız oldu.');
  }
}

async function addJavaFromFile() {
  let answer;
  try {
    answer = await window.electronAPI.browseJavaExe();
  } catch (e) {
    answer = null;
  }
  if (answer && answer.canceled) return;
  const runtime = answer && answer.runtime;
  if (!answer || !answer.success || !runtime || !runtime.path) {
    showToast((answer && answer.error) || 'Geçerli bir ' + settingsState.javaExecutable + ' seçilemedi.', 'error');
    return;
  }
  if (!settingsState.javaRuntimes.some((rt) => String(rt.path).toLowerCase() === String(runtime.path).toLowerCase())) {
    settingsState.javaRuntimes.unshift(runtime);
  }
  chooseJavaPath(runtime.path);
  showToast((runtime.vendor || 'OpenJDK') + ' (' + javaVersionText(runtime) + ') eklendi ve seçildi.');
}

export function bindJavaPane() {
  const list = $('java-runtime-list');
  const pick = (e) => {
    const row = e.target.closest('.java-runtime-row');
    if (!row) return;
    chooseJavaPath(row.dataset.path);
    showToast('Seçili Java yolu kaydedildi.');
  };
  list?.addEventListener('click', pick);
  list?.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') pick(e); });
  $('btn-detect-java')?.addEventListener('click', () => loadJavaRuntimes(true));
  $('btn-reset-auto-java')?.addEventListener('click', () => {
    chooseJavaPath('');
    showToast('Otomatik Java seçimi etkinleştirildi.');
  });
  $('btn-add-java-folder')?.addEventListener('click', addJavaFromFile);
}

// ---- Storage pane ----

function formatStorageSize(bytes) {
  const n = Math.max(0, Number(bytes) || 0);
  if (n >= 1073741824) return (n / 1073741824).toFixed(2) + ' GB';
  if (n >= 1048576) return (n / 1048576).toFixed(1) + ' MB';
  if (n >= 1024) return Math.round(n / 1024) + ' KB';
  return n + ' B';
}

function storageBarWidth(bytes, total) {
  const n = Number(bytes) || 0;
  if (n <= 0) return 0;
  const share = Number(total) > 0 ? Math.round(n / Number(total) * 100) : 100;
  return Math.min(100, Math.max(2, share));
}

function renderStorageStats(stats) {
  settingsState.storage = stats;
  setText('storage-total-val', formatStorageSize(stats.totalBytes));
  setText('storage-reclaimable-text', Number(stats.reclaimableBytes) > 0
    ? 'Güvenli temizlikle ' + formatStorageSize(stats.reclaimableBytes) + ' alan boşaltılabilir'
    : 'Gereksiz önbellek veya artık dosya bulunmuyor');
  const cacheFiles = Number(stats.cacheFiles) || 0;
  setText('storage-cache-desc', cacheFiles > 0
    ? cacheFiles + ' geçici dosya bulundu (' + formatStorageSize(stats.cacheBytes) + ') — güvenle temizlenebilir.'
    : 'Temizlenecek geçici indirme veya eski sıkıştırılmış log dosyası yok.');
  const leftoverFiles = Number(stats.leftoverFiles) || 0;
  setText('storage-leftovers-desc', leftoverFiles > 0
    ? leftoverFiles + ' eski çökme raporu / log artığı bulundu (' + formatStorageSize(stats.leftoverBytes) + ').'
    : 'Eski çökme raporu veya arşivlenmiş log artığı bulunmuyor.');
  const cacheBtn = $('btn-clean-cache');
  if (cacheBtn) cacheBtn.disabled = cacheFiles === 0;
  const leftoverBtn = $('btn-clean-leftovers');
  if (leftoverBtn) leftoverBtn.disabled = leftoverFiles === 0;
  for (const [key, field] of [['instances', 'instancesBytes'], ['shared', 'sharedBytes'], ['assets', 'assetsBytes'], ['java', 'javaBytes']]) {
    const bar = $('storage-bar-' + key);
    if (bar) bar.style.width = storageBarWidth(stats[field], stats.totalBytes) + '%';
    setText('storage-size-' + key, formatStorageSize(stats[field]));
  }
}

export async function loadStorageStats(notify = false) {
  let stats;
  try {
    stats = await window.electronAPI.getStorageStats();
  } catch (e) { return; }
  if (!stats || !stats.success) return;
  renderStorageStats(stats);
  if (notify) showToast('Gerçek disk kullanımı güncellendi.');
}

async function cleanStorage(kind, btn) {
  if (!btn || btn.disabled) return;
  btn.disabled = true;
  try {
    const answer = await window.electronAPI.cleanStorageCache(kind);
    if (!answer || !answer.success) return;
    if (answer.stats && typeof answer.stats === 'object') renderStorageStats(answer.stats);
    else await loadStorageStats(false);
    const files = Number(answer.deletedFiles) || 0;
    showToast(files > 0 ? files + ' dosya temizlendi (' + formatStorageSize(answer.freedBytes) + ' boşaltıldı).' : 'Temizlenecek dosya bulunamadı.', files > 0 ? 'success' : 'info');
  } catch (e) {
    console.error('[Zarno] storage clean-up failed', e);
  } finally {
    const stats = settingsState.storage;
    btn.disabled = !stats || !(Number(kind === 'cache' ? stats.cacheFiles : stats.leftoverFiles) > 0);
  }
}

export function bindStoragePane() {
  $('btn-refresh-storage')?.addEventListener('click', () => loadStorageStats(true));
  $('btn-open-storage-folder')?.addEventListener('click', () => window.electronAPI?.openDirectory());
  $('btn-clean-cache')?.addEventListener('click', (e) => cleanStorage('cache', e.currentTarget));
  $('btn-clean-leftovers')?.addEventListener('click', (e) => cleanStorage('leftovers', e.currentTarget));
}

// ---- Changelog pane ----

function changelogList(items) {
  const list = Array.isArray(items) ? items.filter((i) => typeof i === 'string' && i.trim()) : [];
  return list.length ? html`<ul>${list.map((i) => html`<li>${i}</li>`)}</ul>` : null;
}

function changelogSection(title, items) {
  const list = changelogList(items);
  return list ? html`<div class="changelog-section"><span class="changelog-section__title">${title}</span>${list}</div>` : '';
}

export async function loadChangelogUI() {
  const container = $('changelog-list');
  if (!container) return;
  let entries = null;
  try {
    const res = await fetch('changelog.json', { cache: 'no-store' });
    entries = res.ok ? await res.json() : null;
  } catch (e) { entries = null; }
  if (!Array.isArray(entries) || !entries.length) {
    setHtml(container, html`<div class="java-runtime-empty">Değişiklik günlüğü yüklenemedi.</div>`);
    return;
  }
  setHtml(container, entries.map((entry, index) => {
    const e = entry && typeof entry === 'object' ? entry : {};
    const current = index === 0 || e.isCurrent === true;
    return html`<div class="changelog-entry">
      <button class="changelog-entry__head" type="button">
        <span class="changelog-entry__version">v${e.version ?? ''}</span>
        ${current ? rawHtml('<span class="changelog-entry__current">(Şu Anda Yüklü)</span>') : ''}
        <span class="changelog-entry__date">${e.date ?? ''}</span>
        <i class="fa-solid fa-chevron-down changelog-entry__chev"></i>
      </button>
      <div class="changelog-entry__body" style="display: none;">
        <div class="changelog-entry__title">${e.title || 'Sürüm ' + (e.version ?? '')}</div>
        ${changelogSection('Öne Çıkanlar', e.highlights)}${changelogSection('Yenilikler', e.added)}${changelogSection('Düzeltmeler', e.fixed)}
      </div>
    </div>`;
  }));
}

export function bindChangelogPane() {
  const container = $('changelog-list');
  container?.addEventListener('click', (e) => {
    const head = e.target.closest('.changelog-entry__head');
    if (!head) return;
    const entry = head.parentElement;
    const opening = !entry.classList.contains('is-open');
    container.querySelectorAll('.changelog-entry').forEach((other) => {
      const open = other === entry && opening;
      other.classList.toggle('is-open', open);
      const body = other.querySelector('.changelog-entry__body');
      if (body) body.style.display = open ? 'flex' : 'none';
    });
  });
}

export function subscribeSettingsEvents() {
  const api = window.electronAPI;
  if (!api) return;
  api.onUpdateProgress(setUpdateProgress);
  api.onUpdateError(onUpdateError);
}
