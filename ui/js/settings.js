// Settings: the settings object, panes and search, the update check.

import { renderAccountsPageUI } from './accounts.js';
import { $, isOfflineSession, readStoredJson, showToast, writeStoredJson, ZARNO_CONFIG } from './core.js';
import { syncSkinViewersActiveState } from './home.js';
import { setAutoLoginLocked, setText, showOverlay } from './session-store.js';
import { openLogConsoleModal, ZARNO_DEFAULT_VERSION } from './shell.js';
import {
  bindJavaPane, bindStoragePane, loadChangelogUI, loadJavaRuntimes, loadStorageStats, showActiveJavaSelection,
  showJavaExecutableName,
} from './system-settings.js';
import {
  applyFontScale, applyUiFont, applyWallpaper, clampNumber, getActiveUiFontName, markFontScaleButton,
  markWallpaperCard, syncWallpaperSliders, ZARNO_DEFAULT_ACCENT, ZARNO_DEFAULT_FONT,
} from './theme.js';

/* ======================================================================
 * 7. Settings and stored keys
 * ====================================================================== */

const SETTINGS_DEFAULT_VERSION = '26.2-Sodium-zarno-pack-default';
const LEGACY_VERSION_IDS = ['1.21.4-TexturePack', '1.21.4-Sodium-zarno-pack-default'];
const DEFAULT_JVM_ARGS = '-XX:+UseG1GC -XX:+ParallelRefProcEnabled';
const DEFAULT_RAM_MB = 4096;
export const RAM_SLIDER_MIN_MB = 1024;
const RAM_SLIDER_DEFAULT_MAX_MB = 16384;
const UPDATE_FIRST_CHECK_MS = 2500;
const UPDATE_INTERVAL_MS = 1800000;
let autoUpdateTimer = 0;
export const AUTO_JAVA_LABEL = 'Otomatik (Minecraft sürümüne göre en uygun Java seçilir)';

// saveSettings() writes nothing until the stored object has been read back into the controls, so
// nothing that runs at start (a version selection, a theme choice) can replace it with defaults.
export const settingsState = { restored: false, version: '', pendingUpdate: null, updateDialogBound: false, javaRuntimes: [], storage: null, javaExecutable: 'java.exe' };

function isChecked(id, fallback) {
  const el = $(id);
  return el ? !!el.checked : fallback;
}

function setChecked(id, value) {
  const el = $(id);
  if (el) el.checked = !!value;
}

function fieldValue(id) {
  const el = $(id);
  return el ? String(el.value ?? '') : '';
}

function setFieldValue(id, value) {
  const el = $(id);
  if (el) el.value = String(value);
}

// A slider value, else the stored key, else the default.
function sliderNumber(id, key, fallback) {
  const el = $(id);
  const raw = el ? el.value : localStorage.getItem(key);
  const n = Number(raw);
  return raw !== null && raw !== '' && Number.isFinite(n) ? n : fallback;
}

function ramFromSetting(value) {
  const n = Number(value);
  if (!Number.isFinite(n) || n <= 0) return DEFAULT_RAM_MB;
  return n < 128 ? n * 1024 : n;
}

function clampField(id, fallback, lo, hi) {
  const n = Number.parseInt(fieldValue(id).trim(), 10);
  const value = Math.min(hi, Math.max(lo, Number.isNaN(n) ? fallback : n));
  setFieldValue(id, value);
  return value;
}

// Width and height from their fields, clamped, written back, as "WxH".
function readResolution() {
  const width = clampField('res-w', 1280, 640, 7680);
  const height = clampField('res-h', 720, 480, 4320);
  return width + 'x' + height;
}

function customUpdateUrl() {
  const field = fieldValue('set-custom-update-url').trim();
  if (field) return field;
  const stored = localStorage.getItem('zarno-custom-update-url');
  if (stored && stored.trim()) return stored.trim();
  const settings = readStoredJson('zarno-settings', null);
  return settings && typeof settings.customUpdateUrl === 'string' ? settings.customUpdateUrl.trim() : '';
}

// The Java the user picked in the Java pane ("" for automatic).
let selectedJava = '';

export function selectedJavaPath() { return String(selectedJava ?? '').trim(); }

export function setSelectedJavaPath(path) { selectedJava = String(path ?? '').trim(); }

export function syncAllSettingToggleLabels() {
  document.querySelectorAll('.zarno-toggle').forEach((toggle) => {
    const input = toggle.querySelector('input[type="checkbox"]');
    const label = toggle.querySelector('.zarno-toggle__label');
    if (input && label) label.textContent = input.checked ? 'Açık' : 'Kapalı';
  });
}

export function saveSettings() {
  if (!settingsState.restored) return null;
  const customUrl = fieldValue('set-custom-update-url').trim();
  if (customUrl) localStorage.setItem('zarno-custom-update-url', customUrl);
  else localStorage.removeItem('zarno-custom-update-url');
  const version = fieldValue('version-select') || settingsState.version || SETTINGS_DEFAULT_VERSION;
  settingsState.version = version;
  const settings = {
    version,
    ram: ramFromSetting(fieldValue('set-ram-slider') || DEFAULT_RAM_MB),
    jvmArgs: $('set-jvm-args') ? fieldValue('set-jvm-args').trim() : DEFAULT_JVM_ARGS,
    autoLogin: !isOfflineSession() && isChecked('set-auto-login', true),
    ostrelUrl: ZARNO_CONFIG.authUrl,
    minimizeToTray: isChecked('set-minimize-to-tray', false),
    closeOnLaunch: false,
    hudLayout: 'default',
    fontScale: fieldValue('set-font-scale') || '1.0',
    uiFont: getActiveUiFontName(),
    wallpaper: fieldValue('settings-wallpaper') || 'default',
    bgBlur: sliderNumber('set-bg-blur', 'zarno-bg-blur', 0),
    bgBrightness: sliderNumber('set-bg-brightness', 'zarno-bg-brightness', 96),
    parallaxBg: isChecked('set-parallax-bg', false),
    animations: isChecked('set-animations', true),
    crashReporting: isChecked('set-crash-reporting', true),
    startMaximized: isChecked('set-start-maximized', false),
    autoUpdateCheck: isChecked('set-auto-update-check', true),
    customUpdateUrl: customUrl,
    fullscreen: isChecked('settings-fullscreen-checkbox', false),
    compatibleOnly: isChecked('set-compatible-only', true),
    logDebug: isChecked('set-log-debug', false),
    discordRpc: isChecked('set-discord-rpc', true),
    networkMode: 'auto',
    loginMode: 'secure',
    javaPath: selectedJavaPath(),
    gcMode: 'g1gc',
    resolution: readResolution(),
    launcherTheme: 'pop',
    accentColor: localStorage.getItem('zarno-selected-accent') || ZARNO_DEFAULT_ACCENT,
    lowSpecMode: false,
    extraMods: { voicechat: true, replay: false, minimap: true, litematica: false },
  };
  writeStoredJson('zarno-settings', settings);
  applyFontScale(settings.fontScale);
  document.body.classList.toggle('no-animations', !settings.animations);
  syncAllSettingToggleLabels();
  return settings;
}

// Megabytes as gigabytes with one decimal, a trailing ".0" dropped.
export function gigabytes(mb) { return (Number(mb) / 1024).toFixed(1).replace(/\.0$/, ''); }

export function gigabyteLabel(mb) { return gigabytes(mb) + ' GB'; }

function showRamValue(mb) {
  setText('ram-value-display', mb < 128 ? mb + ' GB' : mb + ' MB');
}

// Puts a RAM value on the slider, the display and the preset select; a value without a preset gets
// an option with the given label, when one is given.
export function setRamControls(mb, missingPresetLabel = '') {
  const slider = $('set-ram-slider');
  if (slider) {
    if (Number(slider.max) < mb) slider.max = String(Math.max(RAM_SLIDER_DEFAULT_MAX_MB, mb));
    slider.value = String(mb);
  }
  showRamValue(mb);
  const preset = $('ram-preset-select');
  if (!preset) return;
  const match = Array.from(preset.options).find((o) => Number(o.value) === mb);
  if (match) {
    preset.value = match.value;
  } else if (missingPresetLabel) {
    preset.add(new Option(missingPresetLabel, String(mb)));
    preset.value = String(mb);
  }
}

function selectVersionControl(version) {
  settingsState.version = version;
  const select = $('version-select');
  if (select && Array.from(select.options).some((o) => o.value === version)) select.value = version;
}

// The version the stored settings name (older protected-pack ids mapped to the current one).
function getRestoredSettingsVersion() { return settingsState.version || SETTINGS_DEFAULT_VERSION; }

function restoreAppearance(settings) {
  const font = localStorage.getItem('zarno-ui-font') || settings.uiFont || ZARNO_DEFAULT_FONT;
  applyUiFont(font, false);
  const scale = typeof settings.fontScale === 'string' && settings.fontScale ? settings.fontScale : '1.0';
  setFieldValue('set-font-scale', scale);
  markFontScaleButton(scale);
  applyFontScale(scale);
  const wallpaper = typeof settings.wallpaper === 'string' && settings.wallpaper ? settings.wallpaper : 'default';
  const blur = clampNumber(settings.bgBlur ?? 0, 0, 14, 0);
  const brightness = clampNumber(settings.bgBrightness ?? 96, 40, 115, 96);
  localStorage.setItem('zarno-bg-blur', String(blur));
  localStorage.setItem('zarno-bg-brightness', String(brightness));
  syncWallpaperSliders(blur, brightness);
  const applied = applyWallpaper(wallpaper, blur, brightness);
  setFieldValue('settings-wallpaper', applied.mode);
  markWallpaperCard(applied.mode);
}

export function restoreSettings() {
  const stored = readStoredJson('zarno-settings', null);
  const settings = stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : null;
  settingsState.restored = true;
  const offline = isOfflineSession();
  if (!settings) {
    selectVersionControl(SETTINGS_DEFAULT_VERSION);
    setRamControls(DEFAULT_RAM_MB);
    setChecked('set-auto-login', !offline);
    setChecked('set-discord-rpc', true);
    setAutoLoginLocked(offline);
    syncAllSettingToggleLabels();
    return null;
  }
  const version = typeof settings.version === 'string' && settings.version ? settings.version : SETTINGS_DEFAULT_VERSION;
  selectVersionControl(LEGACY_VERSION_IDS.includes(version) ? SETTINGS_DEFAULT_VERSION : version);
  const ram = ramFromSetting(settings.ram);
  setRamControls(ram, gigabyteLabel(ram));

  const res = /^\s*(\d+)\s*[xX×]\s*(\d+)\s*$/.exec(String(settings.resolution ?? ''));
  if (res) {
    setFieldValue('res-w', res[1]);
    setFieldValue('res-h', res[2]);
  }
  setChecked('settings-fullscreen-checkbox', settings.fullscreen === true);
  setSelectedJavaPath(typeof settings.javaPath === 'string' ? settings.javaPath : '');
  showActiveJavaSelection();
  if (typeof settings.jvmArgs === 'string') setFieldValue('set-jvm-args', settings.jvmArgs);

  setChecked('set-auto-login', !offline && settings.autoLogin !== false);
  setAutoLoginLocked(offline);
  setChecked('set-discord-rpc', settings.discordRpc !== false);
  for (const [key, id] of [['parallaxBg', 'set-parallax-bg'], ['animations', 'set-animations'], ['minimizeToTray', 'set-minimize-to-tray'],
    ['crashReporting', 'set-crash-reporting'], ['startMaximized', 'set-start-maximized'], ['compatibleOnly', 'set-compatible-only'],
    ['logDebug', 'set-log-debug']]) {
    if (typeof settings[key] === 'boolean') setChecked(id, settings[key]);
  }
  setChecked('set-auto-update-check', settings.autoUpdateCheck !== false);
  const customUrl = typeof settings.customUpdateUrl === 'string' && settings.customUpdateUrl.trim()
    ? settings.customUpdateUrl.trim() : (localStorage.getItem('zarno-custom-update-url') || '');
  setFieldValue('set-custom-update-url', customUrl);
  restoreAppearance(settings);
  document.body.classList.toggle('no-animations', isChecked('set-animations', true) === false);
  syncAllSettingToggleLabels();
  return settings;
}

export async function loadSystemInformation() {
  let info;
  try {
    info = await window.electronAPI?.getSystemInfo();
  } catch (e) { return; }
  if (!info || !info.success) return;
  setText('sys-cpu-name', info.cpuModel || '—');
  const totalGb = Number(info.totalMemory);
  setText('sys-total-ram', (Number.isFinite(totalGb) ? totalGb : 0) + ' GB');
  showJavaExecutableName(info.javaExecutable);
  const pathEl = $('sys-launcher-path');
  if (pathEl) {
    pathEl.textContent = info.gameRoot || '';
    pathEl.title = info.gameRoot || '';
  }
  const slider = $('set-ram-slider');
  if (!slider) return;
  const max = Math.max(4096, Math.round(Number.isFinite(totalGb) && totalGb > 0 ? totalGb : 16) * 1024);
  slider.min = String(RAM_SLIDER_MIN_MB);
  slider.max = String(max);
  const settings = readStoredJson('zarno-settings', null);
  const ram = Math.min(max, Math.max(RAM_SLIDER_MIN_MB, ramFromSetting(settings && settings.ram !== undefined ? settings.ram : DEFAULT_RAM_MB)));
  setRamControls(ram);
}

// ---- Settings navigation and search ----

const SETTINGS_SEARCH_ITEMS = '.zarno-card-row, .java-runtime-row, .theme-preview-card, .font-choice-card, .wallpaper-preset-card';

function applySettingsSearch() {
  const input = $('settings-search-input');
  const query = input ? input.value.trim().toLocaleLowerCase('tr-TR') : '';
  const clear = $('settings-search-clear');
  if (clear) clear.style.display = query ? '' : 'none';
  const pane = Array.from(document.querySelectorAll('.settings-pane')).find((p) => p.style.display === 'flex');
  const hits = (el) => !query || el.textContent.toLocaleLowerCase('tr-TR').includes(query);
  let matches = 0;
  if (pane) {
    pane.querySelectorAll(SETTINGS_SEARCH_ITEMS).forEach((item) => {
      const hit = hits(item);
      item.style.display = hit ? '' : 'none';
      if (hit) matches++;
    });
    // A card shows while one of its items does; a card without items is searched as a whole.
    pane.querySelectorAll('.set-card').forEach((card) => {
      const items = Array.from(card.querySelectorAll(SETTINGS_SEARCH_ITEMS));
      const shown = items.length ? items.some((item) => item.style.display !== 'none') : hits(card);
      card.style.display = shown ? '' : 'none';
      if (shown && !items.length && query) matches++;
    });
  }
  const empty = $('settings-search-empty');
  if (empty) empty.style.display = query && matches === 0 ? 'block' : 'none';
}

function showSettingsPane(item) {
  const key = item.dataset.settab;
  document.querySelectorAll('.zarno-set-item').forEach((i) => i.classList.toggle('active', i === item));
  document.querySelectorAll('.settings-pane').forEach((p) => p.style.setProperty('display', 'none', 'important'));
  $('setpane-' + key)?.style.setProperty('display', 'flex');
  const label = item.querySelector('span')?.textContent.trim() || item.textContent.trim();
  setText('settings-active-breadcrumb', label ? 'Ayarlar › ' + label : 'Ayarlar');
  applySettingsSearch();
  if (key === 'ram') loadJavaRuntimes(false);
  if (key === 'storage') loadStorageStats(false);
  if (key === 'accounts') renderAccountsPageUI();
  // The accounts pane's rotating skin turns only while its pane is the one shown.
  syncSkinViewersActiveState();
}

export function bindSettingsView() {
  document.querySelectorAll('.zarno-set-item').forEach((item) => item.addEventListener('click', () => showSettingsPane(item)));
  $('settings-search-input')?.addEventListener('input', applySettingsSearch);
  $('settings-search-clear')?.addEventListener('click', () => {
    setFieldValue('settings-search-input', '');
    applySettingsSearch();
    $('settings-search-input')?.focus();
  });

  document.querySelectorAll('#view-settings .zarno-toggle input[type="checkbox"]').forEach((box) => box.addEventListener('change', saveSettings));
  for (const id of ['res-w', 'res-h', 'set-jvm-args']) $(id)?.addEventListener('change', saveSettings);
  const slider = $('set-ram-slider');
  slider?.addEventListener('input', () => showRamValue(Number(slider.value)));
  slider?.addEventListener('change', () => {
    setRamControls(Number(slider.value));
    saveSettings();
  });
  const preset = $('ram-preset-select');
  preset?.addEventListener('change', () => {
    setRamControls(Number(preset.value));
    if (slider) showRamValue(Number(slider.value));
    saveSettings();
  });

  $('btn-check-updates-now')?.addEventListener('click', () => performUpdateCheck({ manual: true }));
  $('btn-open-launcher-folder')?.addEventListener('click', () => window.electronAPI?.openDirectory());
  $('btn-save-custom-update-url')?.addEventListener('click', saveCustomUpdateUrl);
  $('btn-clear-custom-update-url')?.addEventListener('click', clearCustomUpdateUrl);
  $('btn-open-log-console')?.addEventListener('click', openLogConsoleModal);
  $('btn-open-devtools')?.addEventListener('click', () => window.electronAPI?.openDevTools());
  $('btn-reload-changelog')?.addEventListener('click', () => {
    loadChangelogUI();
    performUpdateCheck({ manual: true });
  });
  bindJavaPane();
  bindStoragePane();
}

// ---- Update check ----

function setUpdateStatus(text) { setText('update-check-status-desc', text); }

function autoUpdateCheckEnabled() {
  const box = $('set-auto-update-check');
  if (box) return box.checked;
  const settings = readStoredJson('zarno-settings', null);
  return !(settings && settings.autoUpdateCheck === false);
}

function clockText(date) {
  return String(date.getHours()).padStart(2, '0') + ':' + String(date.getMinutes()).padStart(2, '0');
}

function showUpdateProgress(shown) {
  const actions = $('update-actions');
  if (actions) actions.style.display = shown ? 'none' : 'flex';
  const progress = $('update-progress-wrap');
  if (progress) progress.style.display = shown ? 'flex' : 'none';
}

export function setUpdateProgress(value) {
  const pct = Math.max(0, Math.min(100, Math.round(Number(value) || 0)));
  setText('update-progress-text', pct + '%');
  const bar = $('update-progress-bar');
  if (bar) bar.style.width = pct + '%';
}

function bindUpdateDialog() {
  if (settingsState.updateDialogBound) return;
  settingsState.updateDialogBound = true;
  $('update-cancel-btn')?.addEventListener('click', () => showOverlay('update-overlay', false));
  $('update-now-btn')?.addEventListener('click', () => {
    const pending = settingsState.pendingUpdate;
    if (!pending) return;
    showUpdateProgress(true);
    setUpdateProgress(0);
    window.electronAPI?.startUpdateDownload(pending.url || '');
  });
}

export function onUpdateError(text) {
  showToast('Güncelleme hatası: ' + String(text ?? ''), 'error');
  showUpdateProgress(false);
}

function showUpdateDialog(answer, current) {
  setText('update-version-text', 'v' + current + ' → v' + answer.version);
  setText('update-changelog-text', answer.changeLog || 'Yeni sürüm hazır.');
  showUpdateProgress(false);
  showOverlay('update-overlay', true);
}

export async function performUpdateCheck({ manual = false } = {}) {
  if (!manual && !autoUpdateCheckEnabled()) {
    setUpdateStatus('Otomatik güncelleme kontrolü kapalı.');
    return;
  }
  bindUpdateDialog();
  const btn = manual ? $('btn-check-updates-now') : null;
  const label = btn ? btn.innerHTML : '';
  if (btn) {
    btn.disabled = true;
    btn.textContent = 'Denetleniyor...';
  }
  setUpdateStatus('Güncellemeler denetleniyor...');
  try {
    const answer = await window.electronAPI.checkForUpdates(manual, customUpdateUrl());
    const time = clockText(new Date());
    const current = (answer && answer.currentVersion) || ZARNO_DEFAULT_VERSION;
    if (answer && answer.updateAvailable) {
      settingsState.pendingUpdate = answer;
      setUpdateStatus('Yeni sürüm hazır: v' + answer.version + ' (Son kontrol: ' + time + ')');
      showUpdateDialog(answer, current);
    } else if (!answer || answer.success === false) {
      setUpdateStatus('Kontrol edilemedi (' + time + ') • Bağlantı sağlanamadı');
      if (manual) showToast((answer && answer.error) || 'Güncelleme sunucusuna ulaşılamadı.', 'warning');
    } else {
      setUpdateStatus('En güncel sürüm kullanılıyor: v' + current + ' (Son kontrol: ' + time + ')');
      if (manual) showToast('Zarno Launcher v' + current + ' zaten güncel!');
    }
  } catch (e) {
    if (manual) showToast('Güncelleme kontrolü sırasında hata oluştu.', 'error');
  } finally {
    if (btn) {
      btn.disabled = false;
      btn.innerHTML = label;
    }
  }
}

export function startAutoUpdateChecks() {
  if (autoUpdateTimer) return;
  setTimeout(() => performUpdateCheck({ manual: false }), UPDATE_FIRST_CHECK_MS);
  autoUpdateTimer = setInterval(() => performUpdateCheck({ manual: false }), UPDATE_INTERVAL_MS);
}

function saveCustomUpdateUrl() {
  const value = fieldValue('set-custom-update-url').trim();
  if (value && !/^https?:\/\//i.test(value)) {
    showToast('Geçerli bir http:// veya https:// update.json adresi girin.', 'warning');
    return;
  }
  setFieldValue('set-custom-update-url', value);
  if (value) localStorage.setItem('zarno-custom-update-url', value);
  else localStorage.removeItem('zarno-custom-update-url');
  saveSettings();
  performUpdateCheck({ manual: true });
}

function clearCustomUpdateUrl() {
  setFieldValue('set-custom-update-url', '');
  localStorage.removeItem('zarno-custom-update-url');
  saveSettings();
  showToast('Özel güncelleme adresi temizlendi; varsayılan kaynaklar kullanılacak.', 'info');
}
