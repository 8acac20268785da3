// Ten minutes of random touches on the page in Chromium's phone profile (`make soak-web`, or
// `node bench/web/soak.mjs [MINUTES]` after `make web`): taps, two-finger taps and swipes
// anywhere on the canvas, a few a second, wherever the game happens to be. Every half minute
// the page's JavaScript heap (after a garbage collection) and the wasm memory are sampled.
// It fails on a page error, on a heap that keeps growing, and when the game no longer
// answers at the end (a game's own back button, then the back key, pressed until the app
// ends).
import { untilButton } from '../../tests/web/flow.mjs';
import { Game, phone, PAGE_DIR, serve } from '../../tests/web/support.mjs';

const minutes = Number(process.argv[2] || process.env.SOAK_MINUTES || 10);
const SAMPLE_MS = 30000;
// Room for the pictures of a screen seen for the first time late in the run, not for a leak:
// what the second half may add to the first half's highest JS heap and wasm heap top.
const JS_GROWTH_BYTES = 2 << 20, WASM_GROWTH_BYTES = 8 << 20;

let seed = 12345;
const random = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed / 0x7fffffff; };

const server = await serve(PAGE_DIR);
const ctx = await phone();
const failures = [];
try {
  const g = await Game.open(ctx, server.url);
  await g.page.waitForFunction(() => window.partyPage && partyPage.timing.firstFrame, null, { timeout: 60000 });
  const cdp = await ctx.newCDPSession(g.page);
  const { w, h } = await g.page.evaluate(() => ({ w: innerWidth, h: innerHeight }));
  const point = (id) => ({ x: 2 + random() * (w - 4), y: 2 + random() * (h - 4), id });
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  const sample = async (at) => {
    await cdp.send('HeapProfiler.collectGarbage');
    const js = await cdp.send('Runtime.getHeapUsage');
    const page = await g.page.evaluate(() => ({ wasmMemory: Module.HEAPU8.length, heapTop: Module._web_heap_top(),
      screen: Module.UTF8ToString(Module._web_screen()) }));
    return { minute: Math.round(at / 6000) / 10, jsHeap: js.usedSize, ...page };
  };
  const samples = [], screens = new Set();
  const start = Date.now();
  let touches = 0, next = 0;
  while (Date.now() - start < minutes * 60000) {
    if (Date.now() - start >= next) {
      const s = await sample(Date.now() - start);
      samples.push(s);
      screens.add(s.screen);
      console.error(JSON.stringify(s));
      next += SAMPLE_MS;
    }
    const r = random();
    if (r < 0.6) {
      const p = point(1);
      await touch('touchStart', [p]);
      await touch('touchEnd', []);
    } else if (r < 0.8) {
      const a = point(1), b = point(2);
      await touch('touchStart', [a, b]);
      await touch('touchEnd', []);
    } else {
      const p = point(1), q = point(1);
      await touch('touchStart', [p]);
      for (let i = 1; i <= 6; i++) await touch('touchMove', [{ ...p, x: p.x + (q.x - p.x) * i / 6, y: p.y + (q.y - p.y) * i / 6 }]);
      await touch('touchEnd', []);
    }
    touches++;
    await new Promise((r2) => setTimeout(r2, 100 + random() * 300));
    if (touches % 10 === 0) screens.add(await g.page.evaluate(() => Module.UTF8ToString(Module._web_screen())));
  }
  samples.push(await sample(Date.now() - start));

  // Still answering: from a game's screen, which takes no back key, its own back button (or
  // home, once the game is over) leads to the choice screen; from there the back key ends
  // the app.
  const screen = () => g.page.evaluate(() => Module.UTF8ToString(Module._web_screen()));
  const atStart = await screen();
  let way = 'the back key';
  if (!['HelloWorld', 'GameScene'].includes(atStart)) {
    way = 'its back button, then the back key';
    try {
      const button = await untilButton(g, /^common\/(back|home)(_2)?\.png$/);
      await g.tap(...button.at);
      await g.until('the choice screen', async () => (await screen()) === 'GameScene', 10000);
    } catch (e) {
      failures.push(`the game on ${atStart} did not answer its own button at the end: ${e.message.slice(0, 300)}`);
    }
  }
  let presses = 0;
  // Once the app has ended the page leaves for the entry before it.
  const over = () => g.page.evaluate(() => !window.partyPage || partyPage.ended).catch(() => true);
  while (!(await over()) && presses < 8) {
    await g.page.keyboard.press('Escape');
    presses++;
    // A screen still fading in holds the key: it is pressed again after a while.
    await g.until('the end of the app', over, 2500).catch(() => {});
  }
  const ended = await over();
  if (!ended) failures.push(`the game on ${atStart} did not answer ${way} at the end (${presses} presses)`);
  if (g.errors.length) failures.push(`page errors: ${g.errors.join('; ')}`);
  const half = samples.filter((s) => s.minute <= minutes / 2), late = samples.filter((s) => s.minute > minutes / 2);
  const most = (xs, k) => Math.max(...xs.map((s) => s[k]));
  if (most(late, 'jsHeap') > most(half, 'jsHeap') + JS_GROWTH_BYTES) failures.push('the JS heap grew in the second half');
  if (most(late, 'heapTop') > most(half, 'heapTop') + WASM_GROWTH_BYTES) failures.push('the wasm heap grew in the second half');
  console.log(JSON.stringify({ minutes, touches, screens: [...screens].filter((s) => s), endedFrom: atStart,
                               backPresses: presses, ended,
                               errors: g.errors, samples, failures }, null, 1));
} finally {
  await ctx.closeAll();
  await server.close();
}
if (failures.length) {
  console.error('soak: ' + failures.join('; '));
  process.exit(1);
}
