// Gallery drawer: screenshots and the skin library.

import { $, avatarUrl, html, safeUrl, setHtml, showConfirm, showToast } from './core.js';
import { initHomeSkinShowcase, syncHomeSpotlightIdentity } from './home.js';
import { answerMessage, callNative, emptyStateHtml } from './mods.js';
import { setText } from './session-store.js';
import { closeDrawer, hideAccountPopover, openDrawer } from './shell.js';

// ---- Mods, packs and media: gallery drawer (screenshots and skin library) ----

// Four named player skins beside the two built-in ones.
const PRESET_SKINS = [
  { label: 'Steve Skin', name: 'MHF_Steve' },
  { label: 'Alex Skin', name: 'MHF_Alex' },
  { label: 'Notch Skin', name: 'Notch' },
  { label: 'Jeb Skin', name: 'jeb_' },
  { label: 'Dinnerbone Skin', name: 'Dinnerbone' },
  { label: 'Grumm Skin', name: 'Grumm' },
];

const gallery = { shots: [], current: null };

export function openGalleryDrawer(tab = 'screenshots') {
  openDrawer('gallery-drawer');
  switchGalleryTab(tab);
}

function switchGalleryTab(tab) {
  const target = tab === 'skins' ? 'skins' : 'screenshots';
  document.querySelectorAll('.gallery-tab').forEach((btn) => btn.classList.toggle('active', btn.dataset.tab === target));
  const shots = $('gallery-panel-screenshots');
  const skins = $('gallery-panel-skins');
  if (shots) shots.style.display = target === 'screenshots' ? '' : 'none';
  if (skins) skins.style.display = target === 'skins' ? '' : 'none';
  if (target === 'screenshots') loadScreenshots();
  else loadPresetSkins();
}

// Screenshot addresses come from the native side as they are; only web and page addresses pass.
async function loadScreenshots() {
  const grid = $('screenshots-grid');
  if (!grid) return;
  const answer = await callNative('getScreenshots');
  if (!Array.isArray(answer)) return;
  gallery.shots = answer.filter((s) => s && typeof s === 'object' && safeUrl(s.url) && typeof s.filename === 'string');
  if (!gallery.shots.length) {
    setHtml(grid, emptyStateHtml({ icon: 'fa-camera-retro', title: 'Henüz ekran görüntüsü yok',
      text: html`Oyun içindeyken <b>F2</b> tuşuna basarak anı yakalayabilirsiniz.` }));
    return;
  }
  setHtml(grid, gallery.shots.map((shot, i) => html`<button class="shot-thumb" data-shot-index="${i}" type="button" title="${shot.filename}">
    <img src="${safeUrl(shot.url)}" alt="${shot.filename}" loading="lazy"><span class="shot-thumb__name">${shot.filename}</span></button>`));
}

function openScreenshotLightbox(shot) {
  const modal = $('lightbox-modal');
  const img = $('lightbox-img');
  if (!modal || !img) return;
  gallery.current = shot;
  img.src = safeUrl(shot.url);
  img.alt = shot.filename;
  setText('lightbox-filename', shot.filename);
  modal.style.display = 'flex';
}

function closeScreenshotLightbox() {
  const modal = $('lightbox-modal');
  if (modal) modal.style.display = 'none';
  gallery.current = null;
}

async function deleteCurrentScreenshot() {
  const shot = gallery.current;
  if (!shot) return;
  const ok = await showConfirm('Bu ekran görüntüsünü silmek istediğinize emin misiniz? Bu işlem geri alınamaz.', 'EKRAN GÖRÜNTÜSÜNÜ SİL');
  if (!ok) return;
  // The entry's own path: a namesake in another instance is never the one deleted.
  const res = await callNative('deleteScreenshot', shot.path);
  if (res && res.success) {
    showToast('Ekran görüntüsü başarıyla silindi!');
    closeScreenshotLightbox();
    await loadScreenshots();
  } else {
    showToast('Dosya silinemedi: ' + answerMessage(res, 'Hata'), 'error');
  }
}

async function openScreenshotsFolder() {
  await callNative('openScreenshotsFolder');
  showToast('Ekran görüntüleri klasörü açıldı!');
}

function refreshSkinViewers() {
  syncHomeSpotlightIdentity();
  initHomeSkinShowcase();
  loadPresetSkins();
}

// The chosen skin travels with the launch request; name is empty for an uploaded file.
function storeSkinChoice(address, name) {
  try {
    localStorage.setItem('zarno-custom-skin', address);
    if (name) localStorage.setItem('zarno-custom-skin-name', name);
    else localStorage.removeItem('zarno-custom-skin-name');
    return true;
  } catch (err) {
    showToast('Skin kaydedilemedi: ' + (err?.message || 'Hata'), 'error');
    return false;
  }
}

function applySkinByName(name, toastLabel) {
  if (!storeSkinChoice(avatarUrl('skin', name), name)) return;
  refreshSkinViewers();
  showToast(toastLabel + ' skini başarıyla uygulandı!');
}

function onApplySkinName() {
  const name = String($('skin-name-input')?.value ?? '').trim();
  if (!name) {
    showToast('Lütfen geçerli bir isim girin!', 'error');
    return;
  }
  applySkinByName(name, name);
}

function onSkinFileChosen(e) {
  const input = e.target;
  const file = input.files && input.files[0];
  input.value = '';
  if (!file) return;
  if (file.type !== 'image/png' && !/\.png$/i.test(file.name)) {
    showToast('Lütfen .png formatında bir skin dosyası seçin.', 'error');
    return;
  }
  const reader = new FileReader();
  reader.onload = () => {
    const dataUrl = String(reader.result || '');
    if (!/^data:image\/png;base64,/.test(dataUrl) || !storeSkinChoice(dataUrl, '')) return;
    refreshSkinViewers();
    showToast('Özel skin başarıyla yüklendi ve uygulandı!');
  };
  reader.readAsDataURL(file);
}

function loadPresetSkins() {
  const grid = $('preset-skins-grid');
  if (!grid) return;
  const chosen = localStorage.getItem('zarno-custom-skin-name') || '';
  setHtml(grid, PRESET_SKINS.map((preset, i) => html`<div class="preset-skin${preset.name === chosen ? ' is-active' : ''}">
    <img class="preset-skin__img" src="${avatarUrl('armor/body', preset.name, '100.png')}" alt="" loading="lazy">
    <span class="preset-skin__label">${preset.label}</span>
    <button class="ghost-btn preset-skin__btn" data-preset-index="${i}" type="button">UYGULA</button>
  </div>`));
}

function onPresetSkinClick(e) {
  const btn = e.target.closest('[data-preset-index]');
  const preset = btn ? PRESET_SKINS[Number(btn.dataset.presetIndex)] : null;
  if (preset) applySkinByName(preset.name, preset.label);
}

export function initGallery() {
  const on = (id, type, handler) => $(id)?.addEventListener(type, handler);
  document.querySelectorAll('.gallery-tab').forEach((btn) => btn.addEventListener('click', () => switchGalleryTab(btn.dataset.tab)));
  on('gallery-close-btn', 'click', () => closeDrawer('gallery-drawer'));
  on('account-media-gallery-btn', 'click', () => {
    hideAccountPopover();
    openGalleryDrawer('screenshots');
  });
  on('home-spotlight-shot-btn', 'click', () => openGalleryDrawer('screenshots'));
  on('home-spotlight-skin-btn', 'click', () => {
    ['friends-drawer', 'shoutbox-drawer', 'chat-drawer'].forEach(closeDrawer);
    openGalleryDrawer('skins');
  });
  on('screenshots-grid', 'click', (e) => {
    const thumb = e.target.closest('[data-shot-index]');
    const shot = thumb ? gallery.shots[Number(thumb.dataset.shotIndex)] : null;
    if (shot) openScreenshotLightbox(shot);
  });
  on('btn-open-screenshots-folder', 'click', openScreenshotsFolder);
  on('lightbox-delete-btn', 'click', deleteCurrentScreenshot);
  on('lightbox-close-btn', 'click', closeScreenshotLightbox);
  on('lightbox-modal', 'click', (e) => { if (e.target === e.currentTarget) closeScreenshotLightbox(); });
  on('skin-name-apply-btn', 'click', onApplySkinName);
  on('skin-name-input', 'keydown', (e) => { if (e.key === 'Enter') onApplySkinName(); });
  on('skin-upload-input', 'change', onSkinFileChosen);
  on('preset-skins-grid', 'click', onPresetSkinClick);
}
