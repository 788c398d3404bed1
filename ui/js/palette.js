// Palette engine: accent palettes, the colour tokens of the page and the UI font stack; applies the stored
// accent and font when the page starts.

let activePalette = null;

// The palette last written to the page's tokens (null before the first).
export function getActivePalette() { return activePalette; }

export function fontStack(name) {
  var quoted = "'" + String(name).replace(/'/g, '') + "'";
  return quoted + ', ' + (name === 'JetBrains Mono' ? "'Consolas', 'Courier New', monospace" : FONT_TAIL);
}

var DEFAULT_KEY = '#38bdf8';
var FONT_TAIL = "'Segoe UI Variable', 'Segoe UI', system-ui, -apple-system, sans-serif";
const PALETTES = {
  '#38bdf8': { name: 'Gökyüzü Mavisi', face: '#38bdf8', depth: '#2563eb', light: '#7dd3fc', rim: '#bae6fd', edge: '#93c5fd', text: '#ffffff' },
  '#facc15': { name: 'Pop Altın', face: '#fde047', depth: '#d97706', light: '#fef08a', rim: '#fef9c3', edge: '#fde047', text: '#0b1120' },
  '#10b981': { name: 'Zümrüt Yeşili', face: '#10b981', depth: '#047857', light: '#6ee7b7', rim: '#a7f3d0', edge: '#34d399', text: '#ffffff' },
  '#ff4d52': { name: 'Alev Kırmızısı', face: '#ff4d52', depth: '#be123c', light: '#fda4af', rim: '#fecdd3', edge: '#fca5a5', text: '#ffffff' },
  '#818cf8': { name: 'Discord İndigo', face: '#818cf8', depth: '#4f46e5', light: '#a5b4fc', rim: '#e0e7ff', edge: '#c7d2fe', text: '#ffffff' },
  '#fb923c': { name: 'Neon Turuncu', face: '#fb923c', depth: '#c2410c', light: '#fed7aa', rim: '#ffedd5', edge: '#fdba74', text: '#ffffff' },
  '#a855f7': { name: 'Ametist Moru', face: '#a855f7', depth: '#6d28d9', light: '#d8b4fe', rim: '#f3e8ff', edge: '#c084fc', text: '#ffffff' },
  '#ec4899': { name: 'Kiraz Çiçeği', face: '#f472b6', depth: '#be185d', light: '#fbcfe8', rim: '#fce7f3', edge: '#f9a8d4', text: '#ffffff' }
};
var ALIASES = {
  '#60a5fa': '#38bdf8', '#2563eb': '#38bdf8', '#3b82f6': '#38bdf8', 'default': '#38bdf8', 'cyberpunk': '#38bdf8', 'pop': '#38bdf8',
  '#fddc3f': '#facc15', '#fde047': '#facc15', 'gold': '#facc15',
  '#2ee06d': '#10b981', 'emerald': '#10b981',
  'nether': '#ff4d52', 'crimson': '#ff4d52',
  'space': '#a855f7', 'purple': '#a855f7'
};
var own = function (o, k) { return Object.prototype.hasOwnProperty.call(o, k); };
var roundHalfUp = function (x) { return Math.floor(x + 0.5); };
var clamp = function (x, lo, hi) { return Math.min(hi, Math.max(lo, x)); };

function rawHex(input) {
  if (typeof input !== 'string') return DEFAULT_KEY;
  var v = input.trim().toLowerCase();
  if (/^[0-9a-f]{3,6}$/.test(v)) v = '#' + v;
  if (/^#[0-9a-f]{3}$/.test(v)) v = '#' + v[1] + v[1] + v[2] + v[2] + v[3] + v[3];
  return /^#[0-9a-f]{6}$/.test(v) ? v : DEFAULT_KEY;
}
export function paletteKey(input) {
  var folded = typeof input === 'string' ? input.trim().toLowerCase() : '';
  if (own(ALIASES, folded)) return ALIASES[folded];
  var raw = rawHex(input);
  return own(ALIASES, raw) ? ALIASES[raw] : raw;
}
function hexToRgb(hex) {
  return [1, 3, 5].map(function (i) { return parseInt(hex.slice(i, i + 2), 16); });
}
function hexToHsl(hex) {
  var c = hexToRgb(hex).map(function (v) { return v / 255; });
  var max = Math.max(c[0], c[1], c[2]), min = Math.min(c[0], c[1], c[2]);
  var l = (max + min) / 2, d = max - min, h = 0, s = 0;
  if (d > 0) {
    s = d / (1 - Math.abs(2 * l - 1));
    if (max === c[0]) h = 60 * (((c[1] - c[2]) / d) % 6);
    else if (max === c[1]) h = 60 * ((c[2] - c[0]) / d + 2);
    else h = 60 * ((c[0] - c[1]) / d + 4);
    if (h < 0) h += 360;
  }
  return { h: roundHalfUp(h) % 360, s: roundHalfUp(s * 100), l: roundHalfUp(l * 100) };
}
function hslToHex(h, s, l) {
  h = ((h % 360) + 360) % 360;
  s = clamp(s, 0, 100) / 100;
  l = clamp(l, 0, 100) / 100;
  var a = s * Math.min(l, 1 - l);
  return '#' + [0, 8, 4].map(function (n) {
    var k = (n + h / 30) % 12;
    var v = l - a * Math.max(Math.min(k - 3, 9 - k, 1), -1);
    return ('0' + roundHalfUp(v * 255).toString(16)).slice(-2);
  }).join('');
}
function luminance(hex) {
  var w = [0.2126, 0.7152, 0.0722];
  return hexToRgb(hex).reduce(function (sum, v, i) {
    var c = v / 255;
    return sum + w[i] * (c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4));
  }, 0);
}
export function computePalette(input, nameHint) {
  var key = paletteKey(input);
  var p;
  if (own(PALETTES, key)) {
    p = Object.assign({ key: key }, PALETTES[key]);
  } else {
    var hsl = hexToHsl(key), h = hsl.h, s = hsl.s, l = hsl.l;
    var lightSat = s < 12 ? s : clamp(s, 56, 94);
    p = {
      key: key,
      name: nameHint || 'Özel Renk',
      face: l >= 34 ? key : hslToHex(h, Math.max(45, s), 52),
      depth: hslToHex(h >= 30 && h <= 85 ? h - 14 : h + 10, clamp(s + 10, 52, 96), clamp(roundHalfUp(l * 0.62), 18, 44)),
      light: hslToHex(h, lightSat, clamp(l + 18, 70, 86)),
      rim: hslToHex(h, Math.min(92, lightSat), clamp(l + 30, 84, 95)),
      edge: hslToHex(h, lightSat, clamp(l + 10, 62, 82))
    };
    p.text = (luminance(p.face) + luminance(p.depth)) / 2 > 0.36 ? '#0b1120' : '#ffffff';
  }
  var triple = function (hex) { return hexToRgb(hex).join(', '); };
  p.rgb = triple(p.face);
  p.deepRgb = triple(p.depth);
  p.lightRgb = triple(p.light);
  p.rimRgb = triple(p.rim);
  p.border = 'rgba(' + p.rgb + ', 0.5)';
  p.glow = 'rgba(' + p.rgb + ', 0.42)';
  return p;
}
export function writePaletteTokens(input, nameHint) {
  var p = computePalette(input, nameHint);
  var st = document.documentElement.style;
  var vars = {
    '--acc-face': p.face, '--acc-depth': p.depth, '--acc-light': p.light, '--acc-rim': p.rim, '--acc-edge': p.edge,
    '--acc-border': p.border, '--acc-text': p.text, '--acc-rgb': p.rgb, '--acc-deep-rgb': p.deepRgb,
    '--acc-light-rgb': p.lightRgb, '--acc-rim-rgb': p.rimRgb, '--accent': p.light, '--accent-glow': p.glow
  };
  Object.keys(vars).forEach(function (k) { st.setProperty(k, vars[k]); });
  activePalette = p;
  return p;
}

// Applied as soon as the module runs: the page holds its first paint for it (html.is-booting without
// html.has-palette in the critical style), so nothing shows in the default colours first.
try {
  var settings = {};
  try { settings = JSON.parse(localStorage.getItem('zarno-settings') || '{}') || {}; } catch (e) { settings = {}; }
  var font = localStorage.getItem('zarno-ui-font') || settings.uiFont;
  if (font) {
    document.documentElement.style.setProperty('--zarno-ui-font', "'" + String(font).replace(/'/g, '') + "', " + FONT_TAIL);
  }
  var accent = localStorage.getItem('zarno-selected-accent') || settings.accentColor || DEFAULT_KEY;
  writePaletteTokens(accent, localStorage.getItem('zarno-selected-theme-name') || '');
} catch (e) { /* the style sheet defaults stay */ }
document.documentElement.classList.add('has-palette');
