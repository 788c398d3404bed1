// System optimiser: hardware preview and the one-click RAM and JVM recommendation.

import { $, html, setHtml, showToast } from './core.js';
import { api, num } from './formatters.js';
import { callNative } from './mods.js';
import { setText } from './session-store.js';
import { gigabyteLabel, gigabytes, RAM_SLIDER_MIN_MB, saveSettings, setRamControls } from './settings.js';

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
  setHtml($('sys-optimize-chips'), chips.map(([icon, label]) => html`<span class="sp-pill sp-pill--accent"><i class="fa-solid ${icon}"></i> ${label}</span>`));
}

export async function loadSystemOptimizerPreview() {
  const answer = await callNative('getSystemOptimization');
  if (answer && answer.success) renderOptimizerPreview(answer);
  else setText('sys-optimize-hardware', 'Donanım bilgisi alınamadı.');
}

// Puts the recommended memory on the RAM controls (the slider may need a wider range).
function applyRecommendedRam(mb) {
  const slider = $('set-ram-slider');
  if (slider && num(slider.min) > RAM_SLIDER_MIN_MB) slider.min = String(RAM_SLIDER_MIN_MB);
  setRamControls(mb, gigabyteLabel(mb) + ' (Önerilen)');
}

export async function applySystemOptimization() {
  const button = $('btn-apply-sys-optimize');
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
    const jvmField = $('set-jvm-args');
    if (jvmArgs.trim() && jvmField) jvmField.value = jvmArgs.trim();
    saveSettings();
    showToast('Sisteminize göre optimize edildi! (' + gigabytes(mb) + ' GB RAM + G1GC bayrakları + performans ayarları)');
  } catch (err) {
    showToast(OPTIMIZE_FAILED + (err?.message || 'Hata'), 'error');
  } finally {
    if (button) button.disabled = false;
  }
}
