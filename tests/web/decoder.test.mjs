// The page's picture decoder (decoder.js, a worker with the browser's own decoder) held to the
// engine's (stb, through build/tools/pngdiff/pngpixels): in Chromium, Firefox and WebKit every
// shipped picture, at each density, that the worker hands over has stb's pixels byte for
// byte, and what it leaves to the engine is only what that browser has no exact way for.
// Then the page: the title's pictures reach the engine from the worker, and a page without
// the worker draws the same title from stb.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { desktop, firefox, webkit } from './engines.mjs';
import { Game, phone, PAGE_DIR, serve } from './support.mjs';

const ROOT = resolve(import.meta.dirname, '../..');
const PNGPIXELS = join(ROOT, 'build/tools/pngdiff/pngpixels');
const PNGDIFF = join(ROOT, 'build/tools/pngdiff/pngdiff');

// Every shipped picture, by its path under res/ ("2x/main/main.png"), by folder.
const folders = new Map();
for (const density of readdirSync(join(PAGE_DIR, 'res')).filter((d) => /^\dx$/.test(d))) {
  for (const folder of readdirSync(join(PAGE_DIR, 'res', density))) {
    if (!statSync(join(PAGE_DIR, 'res', density, folder)).isDirectory()) continue;
    const names = readdirSync(join(PAGE_DIR, 'res', density, folder)).filter((n) => n.endsWith('.png')).sort();
    folders.set(`${density}/${folder}`, names.map((n) => `${density}/${folder}/${n}`));
  }
}
const pictures = [...folders.values()].flat();

// stb's pixels of each: their hash, and whether every pixel is opaque or clear.
function stbPixels() {
  const raw = execFileSync(PNGPIXELS, pictures.map((p) => join(PAGE_DIR, 'res', p)), { maxBuffer: 1 << 30 });
  const of = new Map();
  let at = 0;
  for (const path of pictures) {
    const end = raw.indexOf(10, at);
    const [width, height] = raw.toString('latin1', at, end).split(' ').map(Number);
    const px = raw.subarray(end + 1, end + 1 + width * height * 4);
    at = end + 1 + px.length;
    let solid = true;
    for (let i = 3; solid && i < px.length; i += 4) solid = px[i] === 0 || px[i] === 255;
    of.set(path, { width, height, sha: createHash('sha256').update(px).digest('hex'), solid });
  }
  return of;
}

// Served beside the page: the worker, given each picture's file as the page gives it, and the
// hash of the pixels it hands back.
const CHECK_PAGE = `<!doctype html><meta charset="utf-8"><title>decoder</title><script>
window.decodeAll = async (paths) => {
  const worker = new Worker('decoder.js');
  const out = {};
  try {
    for (const [id, path] of paths.entries()) {
      const bytes = await (await fetch('res/' + path)).arrayBuffer();
      const r = await new Promise((done) => {
        worker.onmessage = (e) => done(e.data);
        worker.onerror = (e) => done({error: 'the worker failed: ' + e.message});
        worker.postMessage({id, path, bytes}, [bytes]);
      });
      if (r.error) { out[path] = {error: r.error}; continue; }
      const d = new Uint8Array(await crypto.subtle.digest('SHA-256', r.pixels));
      out[path] = {way: r.way, width: r.width, height: r.height,
                   sha: Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('')};
    }
  } finally {
    worker.terminate();
  }
  return out;
};
</script>`;

let server, stb;
before(async () => {
  stb = stbPixels();
  server = await serve(PAGE_DIR);
  server.overrides.set('/decode-check.html', Buffer.from(CHECK_PAGE));
});
after(async () => { await server.close(); });

// Chromium and Firefox have an exact way for every picture (ImageDecoder, or WebGL where a
// browser's ImageDecoder premultiplies); WebKit has neither in a worker, and its 2D canvas
// is exact only for pictures that are opaque or clear everywhere.
const BROWSERS = [
  ['chromium', async () => {
    const ctx = await phone();
    return { page: await ctx.newPage(), close: () => ctx.closeAll() };
  }, () => true],
  ['firefox', (desk) => firefox(desk, { width: 450, height: 800 }), () => true],
  ['webkit', (desk) => webkit(desk, { width: 450, height: 800 }), (s) => s.solid],
];

for (const [name, open, decodable] of BROWSERS) {
  describe(name, () => {
    let desk, browser, page;
    before(async () => {
      if (name !== 'chromium') desk = await desktop();
      browser = await open(desk);
      page = browser.page || await browser.newPage();
    });
    after(async () => {
      try {
        if (browser) await browser.close();
      } finally {
        if (desk) await desk.close();
      }
    });

    test('every shipped picture the worker decodes has stb\'s pixels, and it leaves only what it cannot decode exactly', async () => {
      await page.goto(server.url + 'decode-check.html');
      const got = {};
      // A folder at a time: a driver's script may run for a limited time only.
      for (const paths of folders.values()) Object.assign(got, await page.evaluate((p) => window.decodeAll(p), paths));
      const ways = {}, left = [], wrong = [];
      for (const path of pictures) {
        const want = stb.get(path), r = got[path];
        if (r.error) {
          if (decodable(want)) left.push(`${path}: ${r.error}`);
          continue;
        }
        ways[r.way] = (ways[r.way] || 0) + 1;
        if (r.width !== want.width || r.height !== want.height || r.sha !== want.sha) wrong.push(`${path} (${r.way})`);
      }
      assert.deepEqual(wrong, [], 'pixels other than stb\'s');
      assert.deepEqual(left, [], 'left to the engine, though this browser has an exact way for them');
      const handed = Object.values(ways).reduce((a, b) => a + b, 0);
      assert.equal(handed, pictures.filter((p) => decodable(stb.get(p))).length, JSON.stringify(ways));
    });
  });
}

// Within the renderer's tolerance: at most one level, and none in 99.9 % of the levels.
// Pictures decoded to other pixels than stb's differ by more where their alpha is partial.
const sameLook = (look) => look.max <= 1 && look.p999 === 0;

// The title at rest, once as the page draws it and once by a page whose decoder does not
// load (the engine decodes every picture): the same picture, at three pixel ratios; and
// again after a lost context, when the page's copies are gone.
describe('the page', () => {
  test('the title\'s pictures come from the worker, and without it the engine draws the same title', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'partygame-decoder-'));
    try {
      for (const dpr of [1, 2, 3]) {
        const shots = [];
        for (const withDecoder of [true, false]) {
          if (withDecoder) server.overrides.delete('/decoder.js');
          else server.overrides.set('/decoder.js', null);
          const ctx = await phone({ viewport: { width: 360, height: 640 }, dpr });
          try {
            const g = await Game.open(ctx, server.url + '?log=1&seed=4');
            await g.untilScene('HelloWorld');
            await g.wait(3);
            const decoded = await g.page.evaluate(() => partyPage.decoded);
            const title = await g.page.evaluate(() => partyPage.density);
            if (withDecoder) {
              // The title's five pictures (its atlas's and the sky) were given, none decoded by the engine.
              assert.ok(decoded.given >= 5 && decoded.byEngine === 0, `at ${dpr}: ${JSON.stringify(decoded)}`);
            } else {
              assert.equal(decoded.given, 0, `at ${dpr}: ${JSON.stringify(decoded)}`);
            }
            assert.equal(title, dpr === 1 ? 1 : 2);
            const file = join(dir, `${dpr}-${withDecoder}.png`);
            writeFileSync(file, await g.page.screenshot());
            shots.push(file);
            if (withDecoder && dpr === 2) {
              // The page let go of its copies when the engine took them: after a lost context
              // the engine decodes the files again itself, and draws the same title.
              const presented = await g.page.evaluate(() => Module._web_frames(0));
              await g.page.evaluate(() => new Promise((lost) => {
                const canvas = document.getElementById('canvas');
                canvas.addEventListener('webglcontextlost', () => lost(), { once: true });
                window.loseContext = canvas.getContext('webgl').getExtension('WEBGL_lose_context');
                window.loseContext.loseContext();
              }));
              await g.page.evaluate(() => window.loseContext.restoreContext());
              await g.until('a frame after the context came back', async () =>
                (await g.page.evaluate(() => Module._web_frames(0))) > presented);
              await g.wait(0.5);
              const again = await g.page.evaluate(() => partyPage.decoded);
              assert.equal(again.given, decoded.given);
              assert.ok(again.byEngine >= 5, JSON.stringify(again));
              const restored = join(dir, 'restored.png');
              writeFileSync(restored, await g.page.screenshot());
              const look = JSON.parse(execFileSync(PNGDIFF, [file, restored], { encoding: 'utf8' }));
              assert.ok(sameLook(look), `after a lost context: ${JSON.stringify(look)}`);
            }
            assert.deepEqual(g.errors, []);
          } finally {
            await ctx.closeAll();
          }
        }
        const look = JSON.parse(execFileSync(PNGDIFF, shots, { encoding: 'utf8' }));
        assert.ok(sameLook(look), `at ${dpr}: ${JSON.stringify(look)}`);
      }
    } finally {
      server.overrides.delete('/decoder.js');
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('pictures decoded at a density the engine did not take are let go of', async () => {
    // A list without the stage rule: the page asks for the least density first, the engine
    // then takes 2x on this canvas.
    const list = JSON.parse(readFileSync(join(PAGE_DIR, 'files.json'), 'utf8'));
    delete list.stage;
    server.overrides.set('/files.json', Buffer.from(JSON.stringify(list)));
    const ctx = await phone({ viewport: { width: 360, height: 640 }, dpr: 2 });
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      await g.wait(1);
      const { density, decoded, held } = await g.page.evaluate(() => ({
        density: partyPage.density, decoded: partyPage.decoded, held: partyPage.decoded.held() }));
      assert.equal(density, 2);
      assert.ok(decoded.given >= 5 && decoded.byEngine === 0, JSON.stringify(decoded));
      assert.deepEqual(held.filter((p) => !p.startsWith('2x/')), []);
    } finally {
      server.overrides.delete('/files.json');
      await ctx.closeAll();
    }
  });
});
