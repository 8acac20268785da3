// What a still screen costs in Debian's headless Chromium (SwiftShader for WebGL): the CPU
// of all the browser's processes over a stretch of real time at each still screen, reached
// by touch as a player reaches it, beside the same screen with every frame drawn (the
// address's draw=all), and the same for a screen that moves, after `make web`:
//   node bench/web/still.mjs [--seconds S] [--rounds R]
// A canvas of 540 x 960 CSS pixels at a pixel ratio of 1. Each screen is measured in each
// round both ways, in alternating order, each in a browser of its own; the figure is the
// median over the rounds of the CPU seconds per second (cores), from /proc, summed over every
// process under this one (the browser, its GPU process, its renderers). The frames presented
// and skipped are the page's own count at the end of the stretch. about:blank, measured the
// same way once a round, is what each still screen is held against.
import { readFileSync, readdirSync } from 'node:fs';
import { fromChoice } from '../../tests/web/flow.mjs';
import { Game, phone, PAGE_DIR, serve } from '../../tests/web/support.mjs';

const arg = (name, dflt) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : dflt;
};
const SECONDS = arg('--seconds', 10), ROUNDS = arg('--rounds', 2);
const TICK = 100;  // USER_HZ: clock ticks a second in /proc/PID/stat on Linux
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// CPU seconds of every process descended from this one.
function descendantsCpu() {
  const procs = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const f = readFileSync(`/proc/${d}/stat`, 'utf8').split(') ').pop().split(' ');
      procs.set(Number(d), { ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / TICK });
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  for (const [pid, p] of procs) {
    for (let q = p.ppid; q > 1; q = procs.get(q)?.ppid ?? 0) {
      if (q === process.pid) { total += p.cpu; break; }
    }
  }
  return total;
}

// Each screen: how to reach it from the launch, and how long it takes to come to rest.
const title = async () => 6;
const choice = async (g) => {
  await g.wait(1);
  const { h } = (await g.geometry()).design;
  await g.tap(270, Math.floor(h / 3));
  await g.untilScene('GameScene');
  return 3;
};
const panel = async (g) => {
  await choice(g);
  const { h } = (await g.geometry()).design;
  await g.wait(1.2);
  await g.tap(135 + 20, Math.floor((h - 150) / 4) * 3 - 10);  // the egg game's card
  return 3;
};
const eggField = async (g) => {
  await choice(g);
  await fromChoice(g, 0);
  await g.untilScene('EggScene');
  return 4;
};
const radishSky = async (g) => {
  await choice(g);
  await fromChoice(g, 1);
  await g.untilScene('RadishScene');
  return 3;
};
// The still screens, then one that moves on its own (the radish game's sky), which must cost
// what it costs drawn every frame.
const SCREENS = [['title at rest', title], ['choice screen', choice],
                 ['panel after its zoom', panel], ['egg field before a touch', eggField],
                 ['radish sky (moving)', radishSky]];

const server = await serve(PAGE_DIR);
const results = Object.fromEntries(SCREENS.map(([n]) => [n, { forced: [], still: [], frames: null }]));
// A blank page in the same browser, measured the same way in each round: what a page that
// does nothing costs, which a still screen is held against.
const blank = [];
async function measureBlank() {
  const ctx = await phone({ viewport: { width: 540, height: 960 }, dpr: 1 });
  try {
    const page = await ctx.newPage();
    await page.goto('about:blank');
    await sleep(3000);
    const c0 = descendantsCpu(), t0 = performance.now();
    await sleep(SECONDS * 1000);
    blank.push((descendantsCpu() - c0) / ((performance.now() - t0) / 1000));
  } finally {
    await ctx.closeAll();
  }
}
for (let r = 0; r < ROUNDS; r++) {
  await measureBlank();
  for (const [name, reach] of SCREENS) {
    for (const forced of r % 2 === 0 ? [true, false] : [false, true]) {
      const ctx = await phone({ viewport: { width: 540, height: 960 }, dpr: 1 });
      try {
        const g = await Game.open(ctx, server.url + '?log=1&seed=1' + (forced ? '&draw=all' : ''));
        await g.untilScene('HelloWorld');
        await sleep(1000 * await reach(g));
        const frames = () => g.page.evaluate(() => [Module._web_frames(0), Module._web_frames(1)]);
        const [p0, s0] = await frames();
        const c0 = descendantsCpu(), t0 = performance.now();
        await sleep(SECONDS * 1000);
        const c1 = descendantsCpu(), t1 = performance.now();
        const [p1, s1] = await frames();
        results[name][forced ? 'forced' : 'still'].push((c1 - c0) / ((t1 - t0) / 1000));
        if (!forced) results[name].frames = [p1 - p0, s1 - s0];
      } finally {
        await ctx.closeAll();
      }
    }
  }
}
await server.close();

console.log(`still screens in Chromium at 540x960, ${ROUNDS} rounds of ${SECONDS} s each ` +
            '(cores: CPU seconds per second of all its processes, median over the rounds):');
const b = median(blank);
console.log(`  about:blank: ${b.toFixed(4)} (rounds: ${blank.map((x) => x.toFixed(4)).join(' ')})`);
console.log(`  ${'screen'.padEnd(26)} ${'forced'.padStart(8)} ${'still'.padStart(8)} ${'ratio'.padStart(7)} ` +
            `${'above blank'.padStart(12)} ${'presented'.padStart(10)} ${'skipped'.padStart(8)}  (over the last stretch)`);
for (const [name] of SCREENS) {
  const f = median(results[name].forced), s = median(results[name].still);
  const [p, k] = results[name].frames;
  console.log(`  ${name.padEnd(26)} ${f.toFixed(3).padStart(8)} ${s.toFixed(3).padStart(8)} ` +
              `${(s / f).toFixed(3).padStart(7)} ${(s - b).toFixed(4).padStart(12)} ` +
              `${String(p).padStart(10)} ${String(k).padStart(8)}  ` +
              `(still, rounds: ${results[name].still.map((x) => x.toFixed(4)).join(' ')})`);
}
console.log('  budget: a still title at most 0.003 above about:blank');
