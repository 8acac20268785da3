// What the browser tests share: the page served from the loopback address, Debian's
// Chromium in a phone's profile, the game's JSON lines from the console, and touches at
// design coordinates put through the same letterbox as the game's.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve as servePage } from 'partygame-page-server';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const PAGE_DIR = process.env.PARTYGAME_WEB_DIR || join(ROOT, 'build-web');
export const NATIVE = process.env.PARTYGAME_EXE || join(ROOT, 'build', 'partygame');

// A Pixel-class phone: touch, 412 x 915 CSS pixels at 2.625 device pixels each.
export const PHONE = { width: 412, height: 915, dpr: 2.625 };
// What the page shows round the portrait stage (SurroundColour in engine/render/Letterbox.h,
// the page's background in index.html), in 8-bit levels.
export const SURROUND = [41, 48, 61];

function chromiumPath() {
  const found = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' });
  const path = found.stdout.trim();
  if (!path) throw new Error('chromium is not on PATH (Debian package chromium)');
  return path;
}

// The page server as the game is served, remembering the last requests for the tests.
export const serve = (dir, options = {}) => servePage(dir, { log: 20000, ...options });

// A fresh profile each time, so no earlier run's service worker or cache is found. A
// laptop's window: phone({ viewport, dpr: 1, desktop: true }).
export async function phone(extra = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'partygame-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args: [
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu',
      '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...(extra.args || []),
    ],
    viewport: extra.viewport || { width: PHONE.width, height: PHONE.height },
    deviceScaleFactor: extra.dpr || PHONE.dpr,
    // A desktop browser's window: no touch screen, the mouse instead.
    isMobile: !extra.desktop,
    hasTouch: !extra.desktop,
  });
  // The page's network deadlines and pauses, shortened for a test of a stall (boot.js, NET).
  if (extra.network) await context.addInitScript((n) => { window.partyNetwork = n; }, extra.network);
  context.closeAll = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

// The page's console: the game's JSON lines (log=1) and its D/tag lines.
export class Game {
  constructor(page) {
    this.page = page;
    this.lines = [];
    this.warnings = [];
    this.errors = [];
    page.on('console', (m) => {
      const text = m.text();
      if (m.type() === 'log' && text.startsWith('{')) {
        try { this.lines.push(JSON.parse(text)); } catch { this.warnings.push(text); }
      } else {
        this.warnings.push(text);
      }
    });
    page.on('pageerror', (e) => this.errors.push(e.message));
  }

  static async open(context, url) {
    const page = await context.newPage();
    const game = new Game(page);
    await page.goto(url);
    return game;
  }

  of(type) { return this.lines.filter((l) => l.type === type); }
  scenes() { return this.of('scene').map((l) => l.screen); }

  async until(what, test, timeout = 20000) {
    const end = Date.now() + timeout;
    for (;;) {
      // A page whose driver cannot stream the console hands on what it said when asked.
      if (this.page.pull) await this.page.pull();
      const v = await test();
      if (v) return v;
      if (Date.now() > end) {
        const last = this.lines.slice(-4).map((l) => JSON.stringify(l).slice(0, 300));
        throw new Error(`timed out waiting for ${what}; last lines: ${last.join('\n')}; ` +
                        `errors: ${this.errors.join('; ')}`);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  untilScene(name, timeout) {
    return this.until(`scene ${name}`, () => this.scenes().includes(name), timeout);
  }

  // The running scene as a dump line, with the game's clock at that moment.
  async dump() {
    const before = this.of('dump').length;
    await this.page.evaluate(() => Module._web_dump());
    await this.until('a dump', () => this.of('dump').length > before);
    return this.of('dump')[before];
  }

  // Waits for the game's own clock, which runs behind the wall clock when frames are slow,
  // or until the page's frames sleep: the game is quiet and its screen still, its clock
  // stands, and nothing would change before an event.
  async wait(seconds) {
    const start = (await this.dump()).t;
    await this.until(`${seconds} s of game time`, async () => {
      await new Promise((r) => setTimeout(r, Math.min(250, seconds * 250)));
      if ((await this.dump()).t >= start + seconds) return true;
      return this.page.evaluate(() => !!(Module._web_asleep && Module._web_asleep()));
    }, 60000);
  }

  // Waits until the engine has run n more frames (drawn or left out as still), or its frames
  // sleep (nothing moves or is due, and no input waits): what lets a test see that the game
  // had its chance to answer an input.
  async frames(n) {
    await this.until('the first frame', () => this.page.evaluate(() => !!partyPage.timing.firstFrame));
    const count = () => this.page.evaluate(() => Module._web_frames(0) + Module._web_frames(1));
    const start = await count();
    await this.until(`${n} frames of the engine`, async () => (await count()) >= start + n ||
      this.page.evaluate(() => !!(Module._web_asleep && Module._web_asleep())));
  }

  pageState() { return this.page.evaluate(() => JSON.parse(JSON.stringify(window.partyPage))); }

  // Design coordinates (origin bottom-left) to CSS pixels of the page, through the letterbox
  // the platform uses: the canvas's pixels hold the largest picture of the design's shape.
  async toPage(x, y) {
    const { design, canvas, dpr, at } = await this.geometry();
    const scale = Math.min(canvas.w / design.w, canvas.h / design.h);
    // Short of a side by under a design pixel, the picture fills it.
    const fill = (n, whole) => Math.min(whole, whole - n < scale ? whole : n);
    const bw = fill(Math.round(design.w * scale), canvas.w);
    const bh = fill(Math.round(design.h * scale), canvas.h);
    const bx = Math.floor((canvas.w - bw) / 2), by = Math.floor((canvas.h - bh) / 2);
    // The centre of the device pixel that holds the point.
    const px = Math.floor(bx + x * bw / design.w) + 0.5;
    const py = Math.floor(by + (design.h - y) * bh / design.h) + 0.5;
    return { x: at.x + px / dpr, y: at.y + py / dpr };
  }

  async geometry() {
    if (!this.design) {
      const d = await this.dump();
      const [w, h] = d.shared.winSize;
      this.design = { w, h };
    }
    // Where the canvas stands on the page: inside the safe area, clear of a notch.
    const c = await this.page.evaluate(() => {
      const canvas = document.getElementById('canvas'), r = canvas.getBoundingClientRect();
      return { w: canvas.width, h: canvas.height, dpr: devicePixelRatio, x: r.left, y: r.top };
    });
    return { design: this.design, canvas: { w: c.w, h: c.h }, dpr: c.dpr, at: { x: c.x, y: c.y } };
  }

  // By touch, or by the mouse's left button where the page has no touch screen.
  async tap(x, y) {
    const p = await this.toPage(x, y);
    if (this.byMouse === undefined) this.byMouse = !(await this.page.evaluate(() => navigator.maxTouchPoints > 0));
    if (this.byMouse) await this.page.mouse.click(p.x, p.y);
    else await this.page.touchscreen.tap(p.x, p.y);
  }

  // Several fingers at once, each its own touch: down together, then up together.
  async multiTap(points) {
    const cdp = await this.page.context().newCDPSession(this.page);
    const touchPoints = [];
    for (const [i, [x, y]] of points.entries()) {
      const p = await this.toPage(x, y);
      touchPoints.push({ x: p.x, y: p.y, id: i + 1 });
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
  }
}

// Where the nodes of a dump stand on the screen, in design coordinates: each node's box (a
// button's from its size, a sprite's from its rectangle) and its anchor's place, put through
// the scene, layers and menus above it, which are the window's size and scale about their
// anchor (none of them is turned). `test` picks the nodes; each comes with its parents.
export function placed(dump, design, test) {
  const found = [];
  const walk = (node, parents, T) => {
    const container = ['scene', 'layer', 'menu'].includes(node.kind);
    const [w, h] = container ? [design.w, design.h]
      : node.kind === 'button' ? node.size : node.kind === 'sprite' ? node.rect.slice(2) : [0, 0];
    const [ax, ay] = [node.anchor[0] * w, node.anchor[1] * h];
    const [sx, sy] = node.scale;
    const x = node.position[0] + (container ? ax : 0), y = node.position[1] + (container ? ay : 0);
    // This node's own coordinates to the screen's.
    const own = (p) => T([x + sx * (p[0] - ax), y + sy * (p[1] - ay)]);
    if (test(node, parents)) {
      const [x0, y0] = own([0, 0]), [x1, y1] = own([w, h]);
      found.push({ node, parents, at: own([ax, ay]),
                   box: [Math.min(x0, x1), Math.min(y0, y1), Math.max(x0, x1), Math.max(y0, y1)] });
    }
    if (node.children.length && container && node.rotation) throw new Error(`a turned ${node.kind}`);
    for (const c of node.children) walk(c, parents.concat([node]), own);
  };
  walk(dump.scene, [], (p) => p);
  return found;
}
// The buttons whose picture (the one shown now: its own or its pressed one) matches, where
// they stand, the highest first.
export function buttonsOf(dump, design, picture) {
  return placed(dump, design, (n) => n.kind === 'button' && picture.test(n.image || ''))
      .sort((a, b) => b.at[1] - a.at[1]);
}
// Whether a node or any of its parents has an action running.
export function moving(node, parents = []) {
  return [node, ...parents].some((n) => n.actions);
}

// The scene's screen layer (the child with a class name) and lookups in it.
export function screenOf(dump) {
  return dump.scene.children.find((c) => c.class);
}
export function child(node, tag) {
  return node && node.children.find((c) => c.tag === tag);
}
export function menuWith(layer, tag) {
  return layer.children.find((c) => c.kind === 'menu' && child(c, tag));
}

// The headless executable's lines for a script, the reference the browser is held to.
export function headless(script, args) {
  const dir = mkdtempSync(join(tmpdir(), 'partygame-script-'));
  const file = join(dir, 'script.txt');
  writeFileSync(file, script);
  try {
    const out = execFileSync(NATIVE, ['--headless', ...args, '--script', file],
                             { encoding: 'utf8', maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'pipe'] });
    return out.split('\n').filter((l) => l).map((l) => JSON.parse(l));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Until the browser has shown n more frames of the page (its display's callbacks, on which
// the game's frames run too): how a test lets time pass in frames, not in milliseconds.
export function displayFrames(page, n) {
  return page.evaluate((count) => new Promise((done) => {
    let left = count;
    const frame = () => (--left <= 0 ? done() : requestAnimationFrame(frame));
    requestAnimationFrame(frame);
  }), n);
}

// The page's visibility as the browser reports it when the tab goes behind another, the
// phone locks or the app switcher opens. Headless Chromium never hides a page by itself, so
// the page is told the way the browser tells it: the state and the event.
export function setHidden(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}
