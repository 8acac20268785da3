// The browser's figures for docs/PERFORMANCE.md, in Debian's headless Chromium (SwiftShader
// for WebGL), after `make web`:
//   node bench/web/figures.mjs
// 1. the engine's frame on the busiest moments, in WebAssembly, beside the native benchmarks;
// 2. navigation to the title's first frame on loopback, and the bytes fetched before it;
// 3. the whole frame with drawing at a 1080 x 1920 canvas: the title and the busiest screen;
// 4. the wasm heap after a play through all four games in one page;
// 5. the start on a slow phone: the lab profile (150 ms latency, 1.6 Mbps down, the CPU
//    slowed 4x), through Chromium's DevTools protocol, at a 540x960 and a 1080x1920 canvas,
//    each run against its physical limit (its bytes and its round trips);
// 6. the look of the smaller pictures: the same screens with the pictures as built and as
//    the page fetches them, compared level by level (build/tools/pngdiff).
// 3b. the egg moment's WebGL calls a frame and its frames a second, against the same moment
//    drawn from one texture;
// 7. a very slow network (100 kbit/s, 400 ms): the title's first frame and the bar's largest
//    still gap while bytes arrive;
// 8. the offline copy: the bytes it holds, and the bytes a turn of the phone moves after the
//    first visit.
// 5b. the same slow phone at a 540x960 and a 1080x1920 canvas: the title's first frame after
//    the last of its pictures arrived;
// `node bench/web/figures.mjs lab heap` takes only the sections named (frames, start,
// drawing, calls, heap, lab, decode, look, slownet, turn); `--reps=N` repeats the calls
// section's runs N times at each canvas instead of 5.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { areas, fromChoice, GAMES, playToGameOver, toTheGame, touchPoint } from '../../tests/web/flow.mjs';
import { Game, phone, PAGE_DIR, screenOf, serve } from '../../tests/web/support.mjs';

const ROOT = resolve(import.meta.dirname, '../..');
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const pct = (xs, p) => { const s = xs.slice().sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };
const out = {};
const args = process.argv.slice(2);
// --reps=N: the calls section's repetitions at each canvas (5 by default).
const repsArg = args.find((a) => a.startsWith('--reps='));
const callsReps = repsArg ? Math.max(1, parseInt(repsArg.slice(7), 10) || 5) : 5;
const only = args.filter((a) => !a.startsWith('--'));
const wanted = (name) => only.length === 0 || only.includes(name);

const server = await serve(PAGE_DIR);

// --- 1. Engine frames, wasm and native ---------------------------------------------------
if (wanted('frames')) {
  server.overrides.set('/bench.html', readFileSync(join(ROOT, 'bench/web/bench.html')));
  for (const f of ['partygame_bench.js', 'partygame_bench.wasm']) {
    server.overrides.set('/' + f, readFileSync(join(ROOT, 'build-emscripten', f)));
  }
  // Cross-origin isolated, the page's clock is fine-grained.
  server.headers = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };
  const ctx = await phone();
  const page = await ctx.newPage();
  const lines = [];
  page.on('console', (m) => { if (m.text().startsWith('{"bench"')) lines.push(JSON.parse(m.text())); });
  await page.goto(server.url + 'bench.html');
  const end = Date.now() + 120000;
  while (!lines.some((l) => l.bench === 'done') && Date.now() < end) await page.waitForTimeout(200);
  await ctx.closeAll();
  server.headers = {};
  // Google Benchmark writes NaN for a counter's spread, which JSON has no word for.
  const native = JSON.parse(execFileSync(join(ROOT, 'build/bench/benchmarks'), [
    '--benchmark_filter=BM_Frame_', '--benchmark_format=json', '--benchmark_repetitions=3',
    '--benchmark_report_aggregates_only=true'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
    .replace(/\bNaN\b/g, 'null'));
  out.frames = lines.filter((l) => l.bench !== 'done').map((l) => {
    const n = native.benchmarks.find((b) => b.name === `BM_Frame_${l.bench}_median`);
    return { ...l, native_ns: n ? Math.round(n.real_time * (n.time_unit === 'us' ? 1000 : 1)) : null };
  });
  out.isolated = lines.find((l) => l.bench === 'done')?.isolated;
}

// --- 2. Start-up ---------------------------------------------------------------------------
if (wanted('start')) {
  const runs = [];
  for (let i = 0; i < 5; i++) {
    const ctx = await phone();
    const g = await Game.open(ctx, server.url + '?log=1');
    await g.page.waitForFunction(() => window.partyPage && partyPage.timing.firstFrame);
    runs.push(await g.page.evaluate(() => {
      const t = partyPage.timing.firstFrame;
      const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
      const before = entries.filter((e) => e.responseEnd <= t);
      return { firstFrame: t, main: partyPage.timing.main, launched: partyPage.timing.launched,
               bytes: before.reduce((n, e) => n + (e.transferSize || e.encodedBodySize || 0), 0),
               files: before.length };
    }));
    await ctx.closeAll();
  }
  out.start = { runs, firstFrameMedian: median(runs.map((r) => r.firstFrame)),
                firstFrameMax: Math.max(...runs.map((r) => r.firstFrame)),
                bytes: median(runs.map((r) => r.bytes)) };
}

// --- 3. Whole frames with drawing at 1080 x 1920 -----------------------------------------
// The egg game with 20 eggs, 19 of them to be opened at once: 18 birds fly off and the
// screen shakes for the one hazard among them, near the busiest native scenario. The
// fingers: a point for each egg but the last hazard; an egg that later eggs cover whole
// cannot be touched on its own and is left.
async function toTheEggMoment(g) {
  await toTheGame(g, 0, 18, 2);
  await g.untilScene('EggScene');
  await g.wait(3.6);
  const layer = screenOf(await g.dump());
  const boxes = areas('egg', layer, 20);
  const order = layer.fields.drawOrder;
  const lastHazard = order.lastIndexOf(Math.max(...order));
  const design = (await g.geometry()).design;
  const reach = (i) => { try { return touchPoint(boxes, i, design); } catch { return null; } };
  return [...Array(20).keys()].filter((i) => i !== lastHazard).map(reach).filter((p) => p);
}

// A touch screen takes at most 16 fingers at once: two hands of them, one after the other.
const openEggs = (g, fingers) =>
  Promise.all([g.multiTap(fingers.slice(0, 10)), g.multiTap(fingers.slice(10))]);

async function timeFrames(page, ms) {
  await page.evaluate(() => { window.frameLog = []; });
  await page.waitForTimeout(ms);
  return page.evaluate(() => window.frameLog.splice(0));
}
if (wanted('drawing')) {
  // 432 x 768 CSS pixels at 2.5: a canvas of 1080 x 1920.
  const ctx = await phone({ viewport: { width: 432, height: 768 }, dpr: 2.5 });
  // The page's frame callback, timed: the time inside it (the game's frame, the drawing's
  // WebGL calls) and the time between callbacks (what the display got).
  await ctx.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    let last = 0;
    window.frameLog = [];
    window.requestAnimationFrame = (cb) => raf((ts) => {
      const t0 = performance.now();
      cb(ts);
      const t1 = performance.now();
      if (last) window.frameLog.push([t1 - t0, t0 - last]);
      last = t0;
    });
  });
  const page = await ctx.newPage();
  const g = new Game(page);
  await page.goto(server.url + '?log=1');
  await g.untilScene('HelloWorld');
  const canvas = (await g.geometry()).canvas;
  await g.wait(3);
  const title = await timeFrames(page, 3000);
  await openEggs(g, await toTheEggMoment(g));
  const busy = await timeFrames(page, 1000);
  const opened = screenOf(await g.dump()).fields.openedEggs.length;
  const summary = (log) => ({ frames: log.length, callbackMedianMs: median(log.map((f) => f[0])),
                              callbackP99Ms: pct(log.map((f) => f[0]), 0.99),
                              intervalMedianMs: median(log.map((f) => f[1])) });
  out.drawing = { canvas, title: summary(title), eggs: { ...summary(busy), opened } };
  await ctx.closeAll();
}

// --- 3b. The egg moment's WebGL calls, against the one-texture floor ---------------------
// The drawing section's egg moment (19 eggs opening at once) at two canvases, in 5
// repetitions (or --reps), each once as the game draws it and once as the reference that
// draws every picture from one texture (the fewest calls the same quads allow), in
// alternating order, each in a browser of its own with the display's frame limit off.
// Counted within the page's frame callbacks: every WebGL call, the drawElements and the
// bindTexture calls; and the frames a second over the first second of the moment.
if (wanted('calls')) {
  const reps = [];
  for (const [cw, ch, dpr] of [[540, 960, 1], [432, 768, 2.5]]) {
    for (let rep = 0; rep < callsReps; rep++) {
      const got = {};
      for (const one of rep % 2 === 0 ? [false, true] : [true, false]) {
        const ctx = await phone({ viewport: { width: cw, height: ch }, dpr,
                                  args: ['--disable-frame-rate-limit', '--disable-gpu-vsync'] });
        await ctx.addInitScript((oneTexture) => {
          window.engineReference = { oneTexture };
          const counts = { all: 0, drawElements: 0, bindTexture: 0 };
          let inside = false;
          const proto = WebGLRenderingContext.prototype;
          for (const name of Object.getOwnPropertyNames(proto)) {
            const d = Object.getOwnPropertyDescriptor(proto, name);
            if (typeof d.value !== 'function' || name === 'constructor') continue;
            const f = d.value;
            proto[name] = function(...args) {
              if (inside) {
                counts.all++;
                if (name in counts) counts[name]++;
              }
              return f.apply(this, args);
            };
          }
          const raf = window.requestAnimationFrame.bind(window);
          window.callLog = null;
          window.requestAnimationFrame = (cb) => raf((ts) => {
            const before = { ...counts };
            inside = true;
            cb(ts);
            inside = false;
            if (window.callLog) {
              window.callLog.push([performance.now(), counts.all - before.all,
                                   counts.drawElements - before.drawElements,
                                   counts.bindTexture - before.bindTexture]);
            }
          });
        }, one);
        const page = await ctx.newPage();
        const g = new Game(page);
        await page.goto(server.url + '?log=1');
        await g.untilScene('HelloWorld');
        const fingers = await toTheEggMoment(g);
        await page.evaluate(() => { window.callLog = []; });
        await openEggs(g, fingers);
        await page.waitForTimeout(1000);
        const log = await page.evaluate(() => { const l = window.callLog; window.callLog = null; return l; });
        // The frames that drew, from the first: the moment's first second.
        const drawn = log.filter((f) => f[2] > 0);
        const t0 = drawn.length ? drawn[0][0] : 0;
        const second = drawn.filter((f) => f[0] < t0 + 1000);
        got[one ? 'one' : 'game'] = {
          fps: second.length,
          callsMedian: median(second.map((f) => f[1])), callsMax: Math.max(...second.map((f) => f[1])),
          drawElementsMedian: median(second.map((f) => f[2])),
          bindTextureMedian: median(second.map((f) => f[3])),
          opened: screenOf(await g.dump()).fields.openedEggs.length,
        };
        await ctx.closeAll();
      }
      reps.push({ canvas: `${Math.round(cw * dpr)}x${Math.round(ch * dpr)}`, rep, ...got,
                  fpsRatio: +(got.game.fps / got.one.fps).toFixed(3) });
    }
  }
  const summary = {};
  for (const canvas of [...new Set(reps.map((r) => r.canvas))]) {
    const rs = reps.filter((r) => r.canvas === canvas);
    summary[canvas] = { fpsRatioMedian: median(rs.map((r) => r.fpsRatio)),
                        fpsRatioMin: Math.min(...rs.map((r) => r.fpsRatio)),
                        callsMedian: median(rs.map((r) => r.game.callsMedian)),
                        callsMax: Math.max(...rs.map((r) => r.game.callsMax)),
                        budgets: { calls: 12, fpsRatio: 0.97 } };
  }
  out.calls = { reps, summary };
}

// --- 4. The heap over a play through all four games --------------------------------------
if (wanted('heap')) {
  const ctx = await phone();
  const g = await Game.open(ctx, server.url + '?log=1');
  await g.untilScene('HelloWorld');
  const start = await g.page.evaluate(() => Module.HEAPU8.length);
  let top = 0;
  const sample = async () => { top = Math.max(top, await g.page.evaluate(() => Module._web_heap_top())); };
  let first = true;
  for (const name of ['egg', 'radish', 'dog', 'balloon']) {
    if (first) await toTheGame(g, GAMES[name].card); else await fromChoice(g, GAMES[name].card);
    first = false;
    await playToGameOver(g, name, { atGameOver: sample, each: sample });
  }
  out.heap = { memoryAtStart: start, memoryAtEnd: await g.page.evaluate(() => Module.HEAPU8.length),
               heapTopPeak: top, games: g.of('vibrate').length / 2 };
  await ctx.closeAll();
}

// --- 5. The start on a slow phone -------------------------------------------------------
// The phone's profile with the lab's network and CPU at two canvases: 540 x 960 (pixel ratio
// 1: the 1x pictures) and 1080 x 1920 (432 x 768 CSS pixels at 2.5: the 2x pictures), five
// fresh profiles each, taken in turns. Each run: the title's first frame after the
// navigation, the bytes that came before it, then Start tapped at once and the choice
// screen's first frame after the tap. The page marks each moment itself, so the measuring
// adds no round trips to the figures.
//
// Each run is held against its physical limit: the bytes that arrived before the title's
// first frame at the lab's 200,000 B/s, plus its round trips at the lab's latency. The round
// trips are the longest chain of requests each of which could only be asked for once an
// earlier one's answer had come whole: the page itself first, and everything after it. What
// a request of the start waited on the page says (partyPage.asks: the answers it was asked
// for after), each checked against the Resource Timing entries (that answer had come whole
// before the request was asked for); a request the page does not name (the browser's own) is
// taken to have waited on every answer that had come before it was asked for. Beside it, two
// readings of the timings alone: every request taken to wait on every answer come before it
// was asked for (timedRoundTrips), and before it went out (sentRoundTrips: a request held by
// the browser until a connection was free, six to a host over HTTP/1.1).
export const LAB = { latencyMs: 150, downBitsPerSecond: 1.6e6, upBitsPerSecond: 750e3, cpuSlowdown: 4 };
export const LAB_CANVASES = [
  { canvas: '540x960', viewport: { width: 540, height: 960 }, dpr: 1 },
  { canvas: '1080x1920', viewport: { width: 432, height: 768 }, dpr: 2.5 },
];
// entries: { name, start, end, navigation } with `start` when it was asked for (or sent) and
// `end` when its answer had come whole; waited(e, p): whether e waited on p's answer (by
// default, whether p's answer had come before e was asked for). Returns the chain's length
// and its names.
export function longestChain(entries, waited = (e, p) => p.end <= e.start) {
  const order = entries.slice().sort((a, b) => a.start - b.start);
  const depth = new Map(), before = new Map();
  for (const e of order) {
    let best = null;
    for (const p of order) {
      if (p === e || !depth.has(p) || !waited(e, p)) continue;
      if (!best || depth.get(p) > depth.get(best)) best = p;
    }
    const nav = order.find((p) => p.navigation);
    if (!e.navigation && !best && nav && nav !== e) best = nav;
    depth.set(e, best ? depth.get(best) + 1 : 1);
    before.set(e, best);
  }
  let last = null;
  for (const e of order) if (!last || depth.get(e) > depth.get(last)) last = e;
  const chain = [];
  for (let e = last; e; e = before.get(e)) chain.unshift(e.name);
  return { length: last ? depth.get(last) : 0, chain };
}
export const LAB_BYTES_PER_SECOND = LAB.downBitsPerSecond / 8;
if (wanted('lab')) {
  const { loadavg } = await import('node:os');
  const loadBefore = loadavg();
  const runs = [];
  for (let i = 0; i < 5; i++) {
    for (const shape of LAB_CANVASES) {
      const ctx = await phone({ viewport: shape.viewport, dpr: shape.dpr });
      await ctx.addInitScript(() => {
        window.lab = {};
        addEventListener('touchstart', () => { lab.tap = lab.tap || performance.now(); }, { capture: true });
        const log = console.log.bind(console);
        console.log = (text) => {
          if (!lab.choice && typeof text === 'string' && text.includes('"screen":"GameScene"')) {
            lab.choice = performance.now();
            requestAnimationFrame(() => requestAnimationFrame(() => { lab.choiceShown = performance.now(); }));
          }
          log(text);
        };
      });
      const page = await ctx.newPage();
      const g = new Game(page);
      const cdp = await ctx.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: LAB.latencyMs,
        downloadThroughput: LAB_BYTES_PER_SECOND, uploadThroughput: LAB.upBitsPerSecond / 8 });
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: LAB.cpuSlowdown });
      await page.goto(server.url + '?log=1');
      await page.waitForFunction(() => window.partyPage && partyPage.timing.firstFrame, null, { timeout: 120000, polling: 100 });
      const title = await page.evaluate(() => {
        const t = partyPage.timing.firstFrame;
        const short = (name) => name.replace(location.origin + '/', '/').replace(/\?v=[0-9a-f]+$/, '');
        const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
          .filter((e) => e.responseEnd <= t)
          .map((e) => ({ url: e.name, name: short(e.name), navigation: e.entryType === 'navigation',
                         asked: e.entryType === 'navigation' ? 0 : +e.startTime.toFixed(1),
                         sent: +(e.requestStart || e.startTime).toFixed(1), firstByte: +e.responseStart.toFixed(1),
                         end: +e.responseEnd.toFixed(1), bytes: e.transferSize || e.encodedBodySize || 0,
                         encoding: e.encodedBodySize < e.decodedBodySize ? 'compressed' : 'as is' }));
        return { firstFrame: t, entries, timing: { ...partyPage.timing }, asks: partyPage.asks() };
      });
      const bytes = title.entries.reduce((n, e) => n + e.bytes, 0);
      const said = new Map(title.asks.map((a) => [a.url, a.waitedOn]));
      const byUrl = new Map(title.entries.map((e) => [e.url, e]));
      for (const [url, waits] of said) {
        for (const w of waits) {
          const e = byUrl.get(url), p = byUrl.get(w);
          if (e && (!p || p.end > e.asked)) throw new Error(`${url} is said to wait on ${w}, which had not come`);
        }
      }
      const waited = (e, p) => said.has(e.url) ? said.get(e.url).includes(p.url) : p.end <= e.start;
      const asked = longestChain(title.entries.map((e) => ({ ...e, start: e.asked })), waited);
      const timed = longestChain(title.entries.map((e) => ({ ...e, start: e.asked })));
      const sent = longestChain(title.entries.map((e) => ({ ...e, start: e.sent })));
      const limitMs = bytes / LAB_BYTES_PER_SECOND * 1000 + asked.length * LAB.latencyMs;
      // Start at once: where it is follows from the canvas alone (540 wide, the height of the
      // canvas's shape), so no round trip to the game stands between the frame and the tap.
      const c = await page.evaluate(() => ({ w: canvas.width, h: canvas.height }));
      g.design = { w: 540, h: Math.ceil(c.h / (c.w / 540)) };
      await g.tap(270, Math.floor(g.design.h / 3));
      await page.waitForFunction(() => lab.choiceShown, null, { timeout: 120000, polling: 100 });
      const choice = await page.evaluate(() => ({ tap: lab.tap, shown: lab.choiceShown }));
      runs.push({ canvas: shape.canvas, pixels: `${c.w}x${c.h}`, density: (await g.pageState()).density,
                  firstFrame: +title.firstFrame.toFixed(1), bytes, files: title.entries.length,
                  roundTrips: asked.length, chain: asked.chain, timedRoundTrips: timed.length, timedChain: timed.chain,
                  sentRoundTrips: sent.length, sentChain: sent.chain,
                  limitMs: +limitMs.toFixed(1), ratio: +(title.firstFrame / limitMs).toFixed(3),
                  lastByte: Math.max(...title.entries.map((e) => e.end)), timing: title.timing, entries: title.entries,
                  tapToChoice: +(choice.shown - choice.tap).toFixed(1), errors: g.errors.length });
      await ctx.closeAll();
    }
  }
  const summary = {};
  for (const { canvas } of LAB_CANVASES) {
    const rs = runs.filter((r) => r.canvas === canvas);
    const m = (k) => median(rs.map((r) => r[k]));
    summary[canvas] = { ratioMedian: m('ratio'), ratioMax: Math.max(...rs.map((r) => r.ratio)),
                        firstFrameMedian: m('firstFrame'), limitMedian: m('limitMs'), bytesMedian: m('bytes'),
                        roundTrips: [...new Set(rs.map((r) => r.roundTrips))],
                        timedRoundTrips: [...new Set(rs.map((r) => r.timedRoundTrips))],
                        sentRoundTrips: [...new Set(rs.map((r) => r.sentRoundTrips))],
                        tapToChoiceMedian: m('tapToChoice') };
  }
  out.lab = { profile: LAB, load: { before: loadBefore, after: loadavg() }, summary, runs,
              budgets: { ratio: 1.05, firstFrameMs: 5000, bytes: 1.0e6, tapToChoiceMs: 3000 } };
}

// --- 5b. The title's pictures, from the last one's arrival to the first frame ---------------
// The lab's slow phone at a 540x960 canvas (1x pictures) and at 1080x1920 (432x768 at 2.5, 2x
// pictures), 5 fresh profiles each: the time on the page from the last title picture's
// arrival (its response's end) to the title's first frame, and the page's own steps between
// (main() called, launch finished). Where the pictures were decoded is the page's count
// (partyPage.decoded: by the browser's decoder in the worker, or by the engine). Run it on
// another build with PARTYGAME_WEB_DIR (the page before a change, for comparison).
if (wanted('decode')) {
  const canvases = { '540x960': { viewport: { width: 540, height: 960 }, dpr: 1 },
                     '1080x1920': { viewport: { width: 432, height: 768 }, dpr: 2.5 } };
  out.decode = { profile: LAB, dir: PAGE_DIR };
  for (const [name, screen] of Object.entries(canvases)) {
    const runs = [];
    for (let i = 0; i < 5; i++) {
      const ctx = await phone(screen);
      const page = await ctx.newPage();
      const cdp = await ctx.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false, latency: LAB.latencyMs,
        downloadThroughput: LAB.downBitsPerSecond / 8, uploadThroughput: LAB.upBitsPerSecond / 8 });
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: LAB.cpuSlowdown });
      await page.goto(server.url);
      await page.waitForFunction(() => window.partyPage && partyPage.timing.firstFrame, null, { timeout: 120000, polling: 100 });
      runs.push(await page.evaluate(() => {
        const t = partyPage.timing;
        const pictures = performance.getEntriesByType('resource')
            .filter((e) => /\/res\/.*\.png$/.test(e.name) && e.responseEnd <= t.launched);
        const lastPicture = Math.max(...pictures.map((e) => e.responseEnd));
        return { canvas: [canvas.width, canvas.height], density: partyPage.density, pictures: pictures.length,
                 lastPicture, main: t.main, launched: t.launched, firstFrame: t.firstFrame,
                 afterLastPicture: t.firstFrame - lastPicture, decoded: partyPage.decoded || null };
      }));
      await ctx.closeAll();
    }
    const m = (k) => median(runs.map((r) => r[k]));
    out.decode[name] = { runs, afterLastPictureMedian: m('afterLastPicture'), firstFrameMedian: m('firstFrame'),
                         mainAfterLastPicture: median(runs.map((r) => r.main - r.lastPicture)),
                         launch: median(runs.map((r) => r.launched - r.main)),
                         toFirstFrame: median(runs.map((r) => r.firstFrame - r.launched)) };
  }
}

// --- 6. The look of the smaller pictures ---------------------------------------------------
// The title, the choice screen and the count panel, once with the pictures the page fetches
// and once with the pictures as the asset build made them (served in their place), each
// screenshot taken once every animation has come to rest.
if (wanted('look')) {
  const { mkdtempSync, writeFileSync, readdirSync, statSync } = await import('node:fs');
  const { tmpdir } = await import('node:os');
  const dir = mkdtempSync(join(tmpdir(), 'partygame-look-'));
  const asBuilt = (root, rel = '') => {
    for (const n of readdirSync(join(root, rel))) {
      const r = rel ? `${rel}/${n}` : n;
      if (statSync(join(root, r)).isDirectory()) asBuilt(root, r);
      else if (r.endsWith('.png')) server.overrides.set('/res/' + r, readFileSync(join(root, r)));
    }
  };
  const shots = async (tag) => {
    const ctx = await phone();
    const g = await Game.open(ctx, server.url + '?log=1&seed=4');
    await g.untilScene('HelloWorld');
    await g.wait(3);
    const files = [];
    const take = async (name) => { const f = join(dir, `${tag}-${name}.png`); await g.page.screenshot({ path: f }); files.push([name, f]); };
    await take('title');
    const { h } = (await g.geometry()).design;
    await g.tap(270, Math.floor(h / 3));
    await g.untilScene('GameScene');
    await g.wait(1.5);
    await take('choice');
    await g.tap(385, Math.floor((h - 150) / 4) * 3 - 10);
    await g.wait(1.5);
    await take('panel');
    await ctx.closeAll();
    return files;
  };
  const fetched = await shots('fetched');
  for (const d of ['1x', '2x']) asBuilt(join(ROOT, 'build/res'), d);
  const built = await shots('built');
  for (const k of [...server.overrides.keys()]) if (k.startsWith('/res/')) server.overrides.delete(k);
  out.look = fetched.map(([name, f], i) => ({ screen: name,
    ...JSON.parse(execFileSync(join(ROOT, 'build/tools/pngdiff/pngdiff'), [built[i][1], f], { encoding: 'utf8' })) }));
  writeFileSync(join(dir, 'README'), 'screenshots of bench/web/figures.mjs look\n');
  out.lookShots = dir;
}

// --- 7. A very slow network -------------------------------------------------------------
// 100 kbit/s down and 400 ms each way, the CPU not slowed: the title's first frame, and how
// long the bar stood still while bytes came. Each move of the bar and each chunk the network
// hands the page are stamped here as they are reported (the same DevTools connection brings
// both); a still gap is the time between two moves of the bar during which bytes had come
// more than 100 ms before its end, from the bar's showing to the title.
export const SLOW_NET = { latencyMs: 400, downBitsPerSecond: 100e3, upBitsPerSecond: 100e3 };
if (wanted('slownet')) {
  const runs = [];
  for (let i = 0; i < 5; i++) {
    const ctx = await phone();
    const page = await ctx.newPage();
    const moves = [], chunks = [];
    let shownAt = 0;
    await page.exposeFunction('barMoved', (width) => { moves.push([performance.now(), width]); });
    await page.exposeFunction('barShown', () => { shownAt = shownAt || performance.now(); });
    await ctx.addInitScript(() => {
      addEventListener('DOMContentLoaded', () => {
        const bar = document.querySelector('#bar > div'), box = document.getElementById('progress');
        new MutationObserver(() => barMoved(bar.style.width)).observe(bar, { attributes: true });
        new MutationObserver(() => { if (box.style.display === 'block') barShown(); }).observe(box, { attributes: true });
      });
    });
    const cdp = await ctx.newCDPSession(page);
    await cdp.send('Network.enable');
    cdp.on('Network.dataReceived', (e) => chunks.push([performance.now(), e.encodedDataLength || e.dataLength]));
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: SLOW_NET.latencyMs,
      downloadThroughput: SLOW_NET.downBitsPerSecond / 8, uploadThroughput: SLOW_NET.upBitsPerSecond / 8 });
    const g = new Game(page);
    const begun = performance.now();
    await page.goto(server.url + '?log=1', { timeout: 120000 });
    await page.waitForFunction(() => window.partyPage && partyPage.timing.firstFrame, null, { timeout: 240000, polling: 200 });
    const titleAt = performance.now();
    const firstFrame = await page.evaluate(() => partyPage.timing.firstFrame);
    let gap = 0;
    const seen = moves.filter(([t]) => t >= shownAt && t <= titleAt);
    for (let k = 1; k < seen.length; k++) {
      const [a] = seen[k - 1], [b] = seen[k];
      if (chunks.some(([t]) => t > a && t < b - 100)) gap = Math.max(gap, b - a);
    }
    runs.push({ firstFrame, moves: seen.length, largestStillGapMs: Math.round(gap),
                chunks: chunks.filter(([t]) => t <= titleAt).length, wallToTitleMs: Math.round(titleAt - begun),
                errors: g.errors.length });
    await ctx.closeAll();
  }
  out.slownet = { profile: SLOW_NET, runs, firstFrameMedian: median(runs.map((r) => r.firstFrame)),
                  largestStillGapMax: Math.max(...runs.map((r) => r.largestStillGapMs)),
                  budgets: { largestStillGapMs: 1000 } };
}

// --- 8. The offline copy and a turn of the phone ------------------------------------------
// A phone visited upright (412 x 915 at 2.625): the bytes its offline copy holds, then the
// bytes the server sends when it is turned sideways and the page is opened again, online.
if (wanted('turn')) {
  const runs = [];
  for (let i = 0; i < 5; i++) {
    const ctx = await phone();
    const g = await Game.open(ctx, server.url + '?log=1');
    await g.untilScene('HelloWorld');
    await g.until('the offline copy', () => g.page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.active && r.active.state === 'activated' && navigator.serviceWorker.controller);
    }), 60000);
    const copy = await g.page.evaluate(async () => {
      let bytes = 0, files = 0;
      for (const name of await caches.keys()) {
        const c = await caches.open(name);
        for (const req of await c.keys()) { bytes += (await (await c.match(req)).arrayBuffer()).byteLength; files++; }
      }
      return { bytes, files, densities: partyPage.densitiesKept };
    });
    const from = server.requests.length;
    await g.page.setViewportSize({ width: 915, height: 412 });
    const turned = new Game(g.page);
    await g.page.reload();
    await turned.untilScene('HelloWorld');
    await turned.page.waitForFunction(() => partyPage.filesPending() === 0 && partyPage.filesLeft === 0);
    const moved = server.requests.slice(from);
    runs.push({ copyBytes: copy.bytes, copyFiles: copy.files, densities: copy.densities,
                density: (await turned.pageState()).density,
                turnBytes: moved.reduce((n, r) => n + r.bytes, 0), turnRequests: moved.map((r) => `${r.path} ${r.status}`) });
    await ctx.closeAll();
  }
  const sizes = (d) => JSON.parse(readFileSync(join(PAGE_DIR, 'files.json'), 'utf8')).files
    .filter((f) => f.density === d).reduce((n, f) => n + f.size, 0);
  out.turn = { runs, copyBytesMedian: median(runs.map((r) => r.copyBytes)),
               turnBytesMax: Math.max(...runs.map((r) => r.turnBytes)),
               picturesBytes: { '1x': sizes(1), '2x': sizes(2) }, budgets: { turnBytes: 0 } };
}

await server.close();
console.log(JSON.stringify(out, null, 1));
