// Renders the interface's artwork (backgrounds, posters, placeholders) from SVG drawn here,
// so every picture the program shows is our own. Run after changing the art:
//   node ui/scripts/make-images.mjs
// Uses playwright-core with Debian's Chromium; the results are committed under ui/public.
import { chromium } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const publicDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'public');

// One palette per expansion: sky, horizon, accent.
const expansions = {
  vanilla: { label: 'Vanilla', colors: ['#2b1d0e', '#8a5a21', '#f2c14e'] },
  tbc: { label: 'Burning Crusade', colors: ['#0e2216', '#2f7a3a', '#9cff6b'] },
  wotlk: { label: 'Wrath of the Lich King', colors: ['#0b1a2e', '#3b6ea8', '#bfe6ff'] },
  cata: { label: 'Cataclysm', colors: ['#240b06', '#a33a12', '#ff8a3d'] },
  mop: { label: 'Mists of Pandaria', colors: ['#08231f', '#2a8c74', '#f5e0a3'] },
  legion: { label: 'Legion', colors: ['#0c1a08', '#3f8f1f', '#b6ff3b'] },
};

// Layered ridges and a glow: a calm landscape that reads well behind dark cards.
function landscape(w, h, [sky, horizon, accent], seed) {
  let s = seed;
  const rand = () => ((s = (s * 9301 + 49297) % 233280) / 233280);
  const ridge = (base, amp, color, opacity) => {
    let d = `M0 ${h} L0 ${base}`;
    const steps = 12;
    for (let i = 1; i <= steps; i++) {
      const x = (w * i) / steps;
      const y = base - amp * (0.3 + rand());
      d += ` L${x.toFixed(0)} ${y.toFixed(0)}`;
    }
    return `<path d="${d} L${w} ${h} Z" fill="${color}" opacity="${opacity}"/>`;
  };
  const stars = Array.from({ length: 60 }, () =>
    `<circle cx="${(rand() * w).toFixed(0)}" cy="${(rand() * h * 0.45).toFixed(0)}" r="${(rand() * 1.6 + 0.4).toFixed(1)}" fill="#fff" opacity="${(rand() * 0.5 + 0.2).toFixed(2)}"/>`,
  ).join('');
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="${sky}"/><stop offset="0.65" stop-color="${horizon}"/><stop offset="1" stop-color="${sky}"/>
    </linearGradient>
    <radialGradient id="glow" cx="0.68" cy="0.42" r="0.35">
      <stop offset="0" stop-color="${accent}" stop-opacity="0.85"/><stop offset="1" stop-color="${accent}" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <rect width="${w}" height="${h}" fill="url(#sky)"/>
  ${stars}
  <rect width="${w}" height="${h}" fill="url(#glow)"/>
  ${ridge(h * 0.62, h * 0.18, horizon, 0.55)}
  ${ridge(h * 0.74, h * 0.16, sky, 0.75)}
  ${ridge(h * 0.86, h * 0.12, '#050505', 0.85)}
</svg>`;
}

function poster(key, { label, colors }) {
  const [w, h] = [600, 800];
  const art = landscape(w, h, colors, key.length * 97 + 13);
  return art.replace(
    '</svg>',
    `<rect x="0" y="${h - 190}" width="${w}" height="190" fill="#000" opacity="0.45"/>
  <text x="${w / 2}" y="${h - 105}" text-anchor="middle" font-family="DejaVu Sans, sans-serif" font-size="${Math.min(44, Math.floor(860 / label.length))}" font-weight="700" fill="#fff" letter-spacing="1">${label}</text>
  <rect x="${w / 2 - 60}" y="${h - 80}" width="120" height="4" fill="${colors[2]}"/>
</svg>`,
  );
}

const shield = `<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#f2c14e"/><stop offset="1" stop-color="#b07a1a"/></linearGradient></defs>
  <path d="M64 8 L112 26 V62 C112 92 90 112 64 122 C38 112 16 92 16 62 V26 Z" fill="url(#g)" stroke="#3a2508" stroke-width="4"/>
  <path d="M64 24 L96 36 V62 C96 84 82 98 64 106 Z" fill="#fff" opacity="0.18"/>
  <path d="M46 64 L60 78 L84 50" fill="none" stroke="#2b1d0e" stroke-width="9" stroke-linecap="round" stroke-linejoin="round"/>
</svg>`;

const avatar = `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <rect width="256" height="256" fill="#2a2a2a"/>
  <circle cx="128" cy="100" r="46" fill="#5a5a5a"/>
  <path d="M40 240 C48 180 88 156 128 156 C168 156 208 180 216 240 Z" fill="#5a5a5a"/>
</svg>`;

const jobs = [
  { file: 'default-image.jpg', svg: landscape(800, 450, ['#141414', '#3b3b3b', '#f2c14e'], 7), w: 800, h: 450 },
  { file: 'bg-02.jpg', svg: landscape(1920, 1080, ['#0d0d12', '#262638', '#7a6cff'], 3), w: 1920, h: 1080 },
  { file: 'no-avatar.jpg', svg: avatar, w: 256, h: 256 },
  { file: 'icon-shield.png', svg: shield, w: 128, h: 128, transparent: true },
];
for (const [key, exp] of Object.entries(expansions)) {
  jobs.push({ file: `bgs/expansion-${key}.jpg`, svg: landscape(1920, 1080, exp.colors, key.length * 31 + 5), w: 1920, h: 1080 });
  jobs.push({ file: `bgs/game-poster-${key}.jpg`, svg: poster(key, exp), w: 600, h: 800 });
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage();
  for (const job of jobs) {
    await page.setViewportSize({ width: job.w, height: job.h });
    await page.setContent(`<html><body style="margin:0;background:transparent">${job.svg}</body></html>`);
    const path = join(publicDir, job.file);
    mkdirSync(dirname(path), { recursive: true });
    const jpeg = job.file.endsWith('.jpg');
    await page.screenshot({ path, type: jpeg ? 'jpeg' : 'png', quality: jpeg ? 82 : undefined, omitBackground: !!job.transparent });
    console.log('wrote', job.file);
  }
} finally {
  await browser.close();
}
