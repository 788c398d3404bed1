// Diagnostics and play statistics: crash analyzer, live performance drawer, play statistics.

import { $, getStoredSession, html, rawHtml, setHtml, showToast, writeStoredJson } from './core.js';
import { launchRamGb, readStoredSettings } from './launch.js';
import { setText } from './session-store.js';
import { setRamControls } from './settings.js';

/* ======================================================================
 * Diagnostics and play statistics
 * ====================================================================== */

// ---- Crash analyzer ----

const CRASH_CATEGORY_LABELS = {
  ram: 'BELLEK', mixin: 'MİXİN', mods: 'MODLAR', graphics: 'GRAFİK', java: 'JAVA', api: 'API', healthy: 'SAĞLIKLI',
};
const CRASH_SEVERITY = {
  critical: { badge: 'KRİTİK', cls: '' },
  warning: { badge: 'UYARI', cls: 'is-warning' },
  healthy: { badge: 'TEMİZ', cls: 'is-healthy' },
};
// Memory the quick fix leaves to the system and the launcher.
const SYSTEM_RESERVED_RAM_GB = 2;
const crashAnalyzer = { code: null, quickFix: null };

function isCrashCode(code) { return code !== null && code !== undefined && code !== 0; }

function crashCategoryLabel(category) {
  return Object.prototype.hasOwnProperty.call(CRASH_CATEGORY_LABELS, category) ? CRASH_CATEGORY_LABELS[category] : 'GENEL';
}

// The last three segments of a path (split at "/" or "\"), joined by "/".
function shortLogPath(path) {
  return String(path).split(/[\\/]/).filter(Boolean).slice(-3).join('/');
}

function setCrashHeader(code) {
  const crashed = isCrashCode(code);
  setText('crash-title', crashed ? 'MINECRAFT ÇÖKTÜ!' : 'OYUN GÜNLÜĞÜ TEŞHİSİ');
  setText('crash-subtitle', crashed ? 'ÇIKIŞ KODU: ' + code : 'OTOMATİK LOG & MİXİN TARAMASI');
  const icon = $('crash-head-icon');
  if (icon) {
    setHtml(icon, crashed ? rawHtml('<i class="fa-solid fa-triangle-exclamation"></i>') : rawHtml('<i class="fa-solid fa-stethoscope"></i>'));
    icon.classList.toggle('is-crash', crashed);
  }
}

function renderCrashDiagnosis(diagnosis, code) {
  const d = diagnosis && typeof diagnosis === 'object' ? diagnosis : {};
  const severity = CRASH_SEVERITY[d.severity] ? d.severity : 'warning';
  const card = $('crash-diag-card');
  if (card) {
    card.classList.remove('is-healthy', 'is-warning');
    if (CRASH_SEVERITY[severity].cls) card.classList.add(CRASH_SEVERITY[severity].cls);
  }
  $('crash-reporter-card')?.classList.toggle('is-healthy-look', severity === 'healthy' && !isCrashCode(code));
  setText('crash-diag-badge', CRASH_SEVERITY[severity].badge);
  setText('crash-diag-category', crashCategoryLabel(d.category));
  setText('crash-diag-title', d.title || 'Günlük Analiz Edildi');
  setText('crash-diag-culprit', d.culprit || 'Bilinmiyor');
  setText('crash-diag-summary', d.summary || '');
  setHtml($('crash-diag-solutions'), (Array.isArray(d.solutions) ? d.solutions : []).map((s) => html`<li>${s}</li>`));

  const keyLines = Array.isArray(d.keyLines) ? d.keyLines.join('\n') : '';
  const keyBox = $('crash-diag-keylines');
  if (keyBox) {
    keyBox.textContent = keyLines;
    keyBox.style.display = keyLines ? '' : 'none';
  }
  const fullPath = d.crashReportPath || d.logPath || 'logs/latest.log';
  const pathEl = $('crash-diag-logpath');
  if (pathEl) {
    pathEl.textContent = shortLogPath(fullPath);
    pathEl.title = fullPath;
  }
  crashAnalyzer.quickFix = d.quickFixAction || null;
  const fixBtn = $('crash-quickfix-btn');
  if (fixBtn) fixBtn.style.display = crashAnalyzer.quickFix ? '' : 'none';
  setText('crash-quickfix-label', d.quickFixLabel || 'Hızlı Çözüm Uygula');
}

function setCrashLog(text) {
  const box = $('crash-log-content');
  if (box) box.textContent = text;
}

export async function openCrashAnalyzerModal(exitCode) {
  const overlay = $('crash-reporter-overlay');
  if (!overlay) return;
  const code = isCrashCode(exitCode) ? exitCode : null;
  crashAnalyzer.code = code;
  setCrashHeader(code);
  overlay.style.display = 'flex';
  setCrashLog('Hata günlüğü ve çökme raporları taranıyor...');
  renderCrashDiagnosis({
    severity: 'warning', category: 'unknown', title: 'Oyun günlüğü inceleniyor...', culprit: 'Tarama sürüyor',
    summary: 'En güncel latest.log ve crash-reports dosyaları analiz ediliyor.',
  }, code);
  try {
    const answer = await window.electronAPI.analyzeCrashLog(code);
    if (answer && answer.success) {
      setCrashLog(answer.log || answer.diagnosis?.logTail || '');
      if (answer.diagnosis) renderCrashDiagnosis(answer.diagnosis, code);
      return;
    }
    const message = answer?.error || 'Log dosyası bulunamadı.';
    setCrashLog('Hata logları okunamadı: ' + message);
    renderCrashDiagnosis({
      severity: isCrashCode(code) ? 'warning' : 'healthy',
      category: 'unknown',
      title: 'Log Dosyası Bulunamadı',
      culprit: 'Henüz kayıtlı oturum yok',
      summary: message,
      solutions: ['Oyunu bir kez başlattıktan sonra bu ekrandan otomatik teşhis çalıştırabilirsin.'],
      quickFixAction: 'open-logs',
      quickFixLabel: 'Log Klasörünü Aç',
    }, code);
  } catch (e) {
    setCrashLog('Sistem hatası: ' + (e && e.message ? e.message : e));
  }
}

function closeCrashAnalyzer() {
  const overlay = $('crash-reporter-overlay');
  if (overlay) overlay.style.display = 'none';
}

async function machineMemoryGb() {
  try {
    const info = await window.electronAPI.getSystemInfo();
    const total = Number(info?.totalMemory);
    return Number.isFinite(total) && total > 0 ? total : 16;
  } catch (e) {
    return 16;
  }
}

// Two more gigabytes (at least 4), but never more than the machine can spare beside the system.
function raisedRamGb(currentGb, machineGb) {
  const spare = Math.max(1, Math.floor(machineGb) - SYSTEM_RESERVED_RAM_GB);
  return Math.min(spare, Math.max(4, currentGb + 2));
}

async function increaseRamQuickFix() {
  const settings = readStoredSettings();
  const currentGb = launchRamGb(settings.ram ?? 4);
  const newGb = raisedRamGb(currentGb, await machineMemoryGb());
  if (newGb <= currentGb) {
    showToast('Ayrılan RAM (' + currentGb + ' GB) bu bilgisayarın güvenle ayırabileceği sınırda; daha fazla artırılamaz.', 'warning');
    return;
  }
  writeStoredJson('zarno-settings', { ...readStoredSettings(), ram: newGb });
  setRamControls(newGb * 1024);
  showToast('Ayrılan RAM ' + currentGb + ' GB -> ' + newGb + ' GB olarak artırıldı!');
}

function applyCrashQuickFix() {
  if (crashAnalyzer.quickFix === 'open-logs') {
    window.electronAPI.openLatestLogFolder();
    showToast('Log klasörü açıldı.');
  } else if (crashAnalyzer.quickFix === 'increase-ram') {
    increaseRamQuickFix();
  }
}

async function copyCrashLog() {
  const box = $('crash-log-content');
  const text = box ? box.textContent : '';
  try {
    await navigator.clipboard.writeText(text);
    showToast('Günlük içeriği panoya kopyalandı.');
  } catch (e) {
    if (box) window.getSelection()?.selectAllChildren(box);
    showToast('Seçili alanı Ctrl+C ile kopyalayabilirsiniz.', 'info');
  }
}

async function submitCrashReport() {
  const btn = $('crash-submit-btn');
  const saved = btn ? btn.innerHTML : '';
  if (btn) {
    btn.textContent = 'GÖNDERİLİYOR...';
    btn.disabled = true;
  }
  try {
    const log = $('crash-log-content')?.textContent || '';
    const answer = await window.electronAPI.submitCrashReport(log, getStoredSession()?.username || 'Bilinmeyen Oyuncu');
    if (answer && answer.success) {
      showToast('Çökme raporu destek ekibine iletildi.');
      setTimeout(closeCrashAnalyzer, 1500);
    } else {
      // The dialog stays open: the log can still be copied or uploaded from here.
      showToast('Çökme raporu gönderilemedi: ' + (answer?.error || 'Bilinmeyen hata'), 'error');
    }
  } catch (e) {
    showToast('Hata oluştu: ' + (e && e.message ? e.message : e), 'error');
  } finally {
    if (btn) {
      btn.innerHTML = saved;
      btn.disabled = false;
    }
  }
}

export function bindCrashAnalyzer() {
  const on = (id, handler) => $(id)?.addEventListener('click', handler);
  on('crash-close-btn', closeCrashAnalyzer);
  on('crash-copy-btn', copyCrashLog);
  on('crash-submit-btn', submitCrashReport);
  on('crash-quickfix-btn', applyCrashQuickFix);
  on('crash-reanalyze-btn', () => openCrashAnalyzerModal(crashAnalyzer.code));
}

// ---- Live performance ----

const PERF_HISTORY = 40;
const PERF_POLL_OPEN_MS = 1200;
const PERF_POLL_CLOSED_MS = 3000;
const SPARK = { width: 320, height: 62, pad: 5 };
export const livePerf = { fps: [], ram: [], timer: 0, last: null };

function formatPerfMemory(mb) {
  const value = Number(mb) || 0;
  return value >= 1024 ? (value / 1024).toFixed(1) + ' GB' : Math.round(value) + ' MB';
}

function formatUptime(seconds) {
  const total = Math.max(0, Math.floor(Number(seconds) || 0));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, '0');
  return h > 0 ? h + ':' + String(m).padStart(2, '0') + ':' + s : String(m).padStart(2, '0') + ':' + s;
}

function pushHistory(history, value) {
  history.push(Number(value) || 0);
  if (history.length > PERF_HISTORY) history.splice(0, history.length - PERF_HISTORY);
}

// Right-aligned polyline of the history in the 320 x 62 sparkline box.
export function sparklinePoints(history, ceiling) {
  const step = SPARK.width / (PERF_HISTORY - 1);
  const span = SPARK.height - 2 * SPARK.pad;
  const offset = PERF_HISTORY - history.length;
  return history.map((value, i) => {
    const ratio = Math.min(1, Math.max(0, value / ceiling));
    return [(offset + i) * step, SPARK.height - SPARK.pad - ratio * span];
  });
}

function drawSparkline(id, history, ceiling) {
  const line = $(id);
  const area = $(id + '-area');
  const points = sparklinePoints(history, ceiling);
  const d = points.map(([x, y], i) => (i ? 'L' : 'M') + x.toFixed(1) + ' ' + y.toFixed(1)).join(' ');
  if (line) line.setAttribute('d', d);
  if (area) {
    area.setAttribute('d', points.length
      ? d + ' L' + points[points.length - 1][0].toFixed(1) + ' ' + SPARK.height + ' L' + points[0][0].toFixed(1) + ' ' + SPARK.height + ' Z'
      : '');
  }
}

function renderPerfPill(s, active, telemetry, fps) {
  $('perf-pill-dot')?.classList.toggle('is-live', active);
  let label = 'Performans';
  if (active) label = telemetry && fps > 0 ? fps + ' FPS • ' + formatPerfMemory(s.gameRamMb) : 'Oyun • ' + formatPerfMemory(s.gameRamMb);
  setText('perf-pill-label', label);
}

function renderPerfDrawer(s, active, telemetry, fps) {
  setText('perf-drawer-badge', active ? 'Oyun Aktif' : 'Hazırda Bekliyor');
  $('perf-drawer-badge')?.classList.toggle('is-live', active);
  setText('perf-uptime', active ? formatUptime(s.uptimeSec) + ' • PID ' + (s.gamePid || '-') : 'Oyun başlatılmadı');

  setText('perf-fps-value', !active ? '--' : telemetry ? fps + ' FPS' : 'Aktif');
  setText('perf-fps-line', !active ? 'Oyun başlatılmadı' : telemetry ? 'Oyun içi canlı akış' : 'Oyun içi telemetri bekleniyor');

  setText('perf-ram-value', formatPerfMemory(active ? s.gameRamMb : s.sysRamUsedMb));
  let ramLine = 'Sistem RAM kullanımı';
  if (active) ramLine = Number(s.heapMaxMb) > 0 ? 'Heap: ' + formatPerfMemory(s.heapUsedMb) + ' / ' + formatPerfMemory(s.heapMaxMb) : 'Süreç RSS belleği';
  setText('perf-ram-line', ramLine);

  const cpu = Number(active ? s.gameCpuPct : s.sysCpuPct) || 0;
  setText('perf-cpu-value', cpu.toFixed(1) + '%');
  setText('perf-cpu-line', 'Sistem: ' + Math.round(Number(s.sysCpuPct) || 0) + '% • ' + (s.cpuCores || 0) + ' Çekirdek');

  setText('perf-server-value', !active ? '-' : s.inGameServer || 'Tek Oyunculu / Menü');
  let serverLine = 'Bağlantı yok';
  if (active) serverLine = telemetry && Number(s.inGamePingMs) >= 0 ? 'Ping: ' + s.inGamePingMs + ' ms' : 'Sunucu pingi bekleniyor';
  setText('perf-server-line', serverLine);

  const used = Number(s.sysRamUsedMb) || 0;
  const total = Number(s.sysRamTotalMb) || 0;
  const percent = Math.min(100, Math.round((used / Math.max(1, total)) * 100));
  setText('perf-sysram-value', formatPerfMemory(used) + ' / ' + formatPerfMemory(total) + ' (' + percent + '%)');
  const bar = $('perf-sysram-bar');
  if (bar) bar.style.width = percent + '%';

  drawSparkline('perf-fps-spark', livePerf.fps, Math.max(120, ...livePerf.fps));
  drawSparkline('perf-ram-spark', livePerf.ram, Math.max(4096, Number(s.heapMaxMb) || 0, total, ...livePerf.ram));
}

function sampleFigures(s) {
  const active = !!s.gameRunning;
  const telemetry = active && !!s.inGameActive;
  return { active, telemetry, fps: telemetry ? Math.round(Number(s.inGameFps) || 0) : 0 };
}

// The closed drawer is not drawn: its figures change with every sample, and opening it draws the last one.
export function renderLivePerf(s) {
  const { active, telemetry, fps } = sampleFigures(s);
  pushHistory(livePerf.fps, fps);
  pushHistory(livePerf.ram, active ? s.gameRamMb : s.sysRamUsedMb);
  livePerf.last = s;
  renderPerfPill(s, active, telemetry, fps);
  if (isPerfDrawerOpen()) renderPerfDrawer(s, active, telemetry, fps);
}

function renderLastSampleInDrawer() {
  const s = livePerf.last;
  if (!s) return;
  const { active, telemetry, fps } = sampleFigures(s);
  renderPerfDrawer(s, active, telemetry, fps);
}

function isPerfDrawerOpen() { return !!$('perf-monitor-drawer')?.classList.contains('is-open'); }

// Self-rescheduling poll: faster while the drawer is open; it also runs while the window is hidden.
async function pollLivePerf() {
  clearTimeout(livePerf.timer);
  livePerf.timer = 0;
  try {
    const sample = await window.electronAPI.getLivePerf();
    if (sample && typeof sample === 'object') renderLivePerf(sample);
  } catch (e) { /* the last display stays */ }
  clearTimeout(livePerf.timer);
  livePerf.timer = setTimeout(pollLivePerf, isPerfDrawerOpen() ? PERF_POLL_OPEN_MS : PERF_POLL_CLOSED_MS);
}

function setPerfDrawerOpen(open) {
  const drawer = $('perf-monitor-drawer');
  if (!drawer) return;
  drawer.classList.toggle('is-open', open);
  drawer.setAttribute('aria-hidden', open ? 'false' : 'true');
  if (!open) return;
  renderLastSampleInDrawer();
  pollLivePerf();
}

export function initPerformanceMonitor() {
  const drawer = $('perf-monitor-drawer');
  const pill = $('perf-header-pill');
  if (pill && drawer) {
    pill.addEventListener('click', () => setPerfDrawerOpen(!isPerfDrawerOpen()));
    $('perf-drawer-close-btn')?.addEventListener('click', () => setPerfDrawerOpen(false));
    document.addEventListener('click', (e) => {
      if (isPerfDrawerOpen() && !drawer.contains(e.target) && !pill.contains(e.target)) setPerfDrawerOpen(false);
    });
    // The Escape chain removes the class; keep aria-hidden in step.
    new MutationObserver(() => drawer.setAttribute('aria-hidden', isPerfDrawerOpen() ? 'false' : 'true'))
      .observe(drawer, { attributes: true, attributeFilter: ['class'] });
  }
  $('btn-open-crash-analyzer')?.addEventListener('click', () => {
    setPerfDrawerOpen(false);
    openCrashAnalyzerModal(null);
  });
  $('btn-open-log-folder')?.addEventListener('click', () => window.electronAPI.openLatestLogFolder());
  pollLivePerf();
}

// ---- Play statistics ----

const PLAY_STATS_POLL_MS = 30000;
let lastPlayStats = null;

export function formatPlayDurationMinutes(minutes) {
  const value = Number(minutes);
  const total = Number.isFinite(value) && value > 0 ? Math.round(value) : 0;
  if (total < 60) return total + ' dk';
  const h = Math.floor(total / 60);
  const m = total % 60;
  return m ? h + ' sa ' + m + ' dk' : h + ' sa';
}

function playStatsFigures(stats) {
  const live = stats.liveSession && typeof stats.liveSession === 'object' ? stats.liveSession : null;
  const total = (Number(stats.totalPlaytimeMinutes) || 0) + (live ? Number(live.elapsedMinutes) || 0 : 0);
  const sessions = Number(stats.sessionsCount) || 0;
  return {
    total,
    sessions,
    activeDays: Array.isArray(stats.activeDays) ? stats.activeDays.length : 0,
    average: sessions ? Math.round(total / sessions) : 0,
    live,
  };
}

function isPlaytimeStatsOpen() {
  const overlay = $('playtime-stats-overlay');
  return !!overlay && overlay.style.display !== 'none';
}

export async function updatePlayStatsUI() {
  let stats;
  try {
    stats = await window.electronAPI.getPlayStats();
  } catch (e) {
    return;
  }
  if (!stats || typeof stats !== 'object') return;
  lastPlayStats = stats;
  const figures = playStatsFigures(stats);
  setText('home-stat-total-playtime', formatPlayDurationMinutes(figures.total));
  setText('stat-total-playtime', formatPlayDurationMinutes(figures.total));
  setText('stat-sessions', figures.sessions);
  setText('stat-avg-session', formatPlayDurationMinutes(figures.average));
  setText('stat-active-days', figures.activeDays);
  if (isPlaytimeStatsOpen()) renderPlaytimeStats(stats);
}

function statsEntryName(entry) { return entry.versionName || entry.instanceId || 'Minecraft'; }

function renderPlaytimeStats(stats) {
  const { live } = playStatsFigures(stats);
  const badge = $('stat-live-badge');
  if (badge) {
    badge.style.display = live ? '' : 'none';
    badge.textContent = live ? 'Aktif: ' + statsEntryName(live) + ' (' + Math.round(Number(live.elapsedMinutes) || 0) + ' dk)' : '';
  }

  let versions = Array.isArray(stats.topVersions) && stats.topVersions.length ? stats.topVersions : null;
  if (!versions) {
    versions = Object.values(stats.versionStats && typeof stats.versionStats === 'object' ? stats.versionStats : {})
      .filter((v) => v && typeof v === 'object')
      .sort((a, b) => (Number(b.totalMinutes) || 0) - (Number(a.totalMinutes) || 0));
  }
  const largest = Math.max(1, ...versions.map((v) => Number(v.totalMinutes) || 0));
  setHtml($('stat-versions-list'), versions.length
    ? versions.map((v) => html`<div class="stat-row">
        <div class="stat-row__head"><span class="stat-row__name">${statsEntryName(v)}</span><span class="stat-row__value">${formatPlayDurationMinutes(v.totalMinutes)}</span></div>
        <div class="stat-bar"><div class="stat-bar__fill" style="width: ${Math.max(6, Math.round(((Number(v.totalMinutes) || 0) / largest) * 100))}%"></div></div>
        <div class="stat-row__meta"><span>${(Number(v.sessionsCount) || 0) + ' oturum'}</span>${v.lastPlayedAt ? html`<span>Son: ${v.lastPlayedAt}</span>` : ''}</div>
      </div>`)
    : html`<div class="stat-empty"><strong>Henüz sürüm bazlı kayıt yok.</strong><span>Bir oyun oturumu tamamladığında burada görünecek.</span></div>`);

  const recent = Array.isArray(stats.recentSessions) ? stats.recentSessions.filter((s) => s && typeof s === 'object') : [];
  setHtml($('stat-recent-list'), recent.length
    ? recent.map((s) => html`<div class="stat-row stat-row--session">
        <span class="stat-row__name">${statsEntryName(s)}</span>
        <span class="stat-row__when">${s.startedAt || 'Az önce'}</span>
        <span class="stat-row__value">${formatPlayDurationMinutes(s.durationMinutes)}</span>
      </div>`)
    : html`<div class="stat-empty"><strong>Henüz tamamlanmış oturum yok.</strong></div>`);
}

async function openPlaytimeStatsModal() {
  const overlay = $('playtime-stats-overlay');
  if (!overlay) return;
  overlay.style.display = 'flex';
  if (lastPlayStats) renderPlaytimeStats(lastPlayStats);
  await updatePlayStatsUI();
}

function closePlaytimeStatsModal() {
  const overlay = $('playtime-stats-overlay');
  if (overlay) overlay.style.display = 'none';
}

export function initPlayStats() {
  const overlay = $('playtime-stats-overlay');
  $('home-playtime-chip-btn')?.addEventListener('click', openPlaytimeStatsModal);
  $('playtime-stats-close-btn')?.addEventListener('click', closePlaytimeStatsModal);
  overlay?.addEventListener('click', (e) => { if (e.target === overlay) closePlaytimeStatsModal(); });
  updatePlayStatsUI();
  setInterval(() => {
    if (document.hidden) return;
    if ($('play-btn')?.disabled || isPlaytimeStatsOpen()) updatePlayStatsUI();
  }, PLAY_STATS_POLL_MS);
}
