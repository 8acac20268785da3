// The page on a real network: every file has a deadline and is asked for again; what cannot
// come is said on the page with a way on (a button before the start, a line once playing),
// never a checkerboard; the bar counts bytes and says how far it is; the offline copy holds
// both orientations' pictures and mends itself; the program's files go by hashed names.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, test } from 'node:test';
import { untilInput } from './flow.mjs';
import { buttonsOf, Game, phone, PAGE_DIR, serve } from './support.mjs';

const MAKE_PAGE = resolve(dirname(fileURLToPath(import.meta.url)), '../../tools/web/make_page.py');
const LISTING = JSON.parse(readFileSync(join(PAGE_DIR, 'files.json'), 'utf8'));
const title = (path) => /^\/res\/[1-9]x\/main\//.test(path);
const choice = (path) => /^\/res\/[1-9]x\/game\//.test(path);
// Short deadlines and pauses, so that a stall is found in a second or two.
const QUICK = { stall: 1500, firstByte: 1500, pause: 100, tries: 2, again: 1000 };
const held = () => { let release; const p = new Promise((r) => { release = r; }); p.release = release; return p; };
const bad = (g) => g.of('log').filter((l) => l.priority >= 5);

// Start, where the title's dump shows it; then the choice screen, once it takes input.
async function startGame(g) {
  const { design } = await g.geometry();
  await g.tap(...buttonsOf(await g.dump(), design, /^main\/start_\d\.png$/)[0].at);
  await g.untilScene('GameScene', 60000);
  await untilInput(g, 'GameScene');
  await g.frames(2);
}

async function offlineCopy(g) {
  await g.until('the service worker in charge', () => g.page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active.state === 'activated' && navigator.serviceWorker.controller);
  }), 60000);
}

// The paths in this copy's offline cache, once it holds every file of the given densities.
function copyHolds(g, densities) {
  const wanted = ['./', ...LISTING.files.filter((f) => !f.density || densities.includes(f.density)).map((f) => 'res/' + f.path)];
  return g.until(`the offline copy with ${densities}x`, () => g.page.evaluate(async (paths) => {
    for (const name of await caches.keys()) {
      if (!name.startsWith('partygame ')) continue;
      const c = await caches.open(name);
      const have = new Set((await c.keys()).map((r) => r.url));
      if (paths.every((p) => have.has(new URL(p, location.href).href))) return true;
    }
    return false;
  }, wanted), 90000);
}

// A server of the test's own (so that the tests can run together) and a fresh phone, both
// ended however the test ends.
async function onOwnServer(options, body) {
  const server = await serve(PAGE_DIR);
  const ctx = await phone(options);
  try {
    await body(server, ctx);
  } finally {
    await ctx.closeAll();
    await server.close();
  }
}

describe('the network', { concurrency: 3 }, () => {
  test('the server gone mid-load on a first visit: the page says so, and Try again brings the title', async () => {
    await onOwnServer({ network: QUICK }, async (server, ctx) => {
      server.delay = (path) => { if (title(path)) server.down = true; return 0; };
      const g = await Game.open(ctx, server.url + '?log=1');
      const retry = g.page.locator('#retry');
      await retry.waitFor({ state: 'visible', timeout: 30000 });
      const [what, tryThis] = await g.page.locator('#failure p').allTextContents();
      assert.match(what, /connection was lost/);
      assert.match(tryThis, /online, then try again/);
      assert.equal(await g.page.locator('#progress').isVisible(), false, 'no bar under the message');
      assert.deepEqual(g.scenes(), [], 'no game, and no checkerboard, under the message');
      server.delay = () => 0;
      server.down = false;
      await retry.click();
      await g.untilScene('HelloWorld', 30000);
      assert.equal(await g.page.locator('#failure').isVisible(), false);
      await g.page.waitForFunction(() => partyPage.filesPending() === 0);
      assert.deepEqual(bad(g), [], 'every picture of the title came');
    });
  });

  test('a stalled answer is asked for again, and a touch is never held for good', async () => {
    await onOwnServer({ network: QUICK }, async (server, ctx) => {
      const choiceHeld = held();
      let stalled = 0;
      // The first title picture asked for never answers; the choice screen's never do until the end.
      server.delay = (path) => {
        if (title(path) && !stalled++) return new Promise(() => {});
        return choice(path) ? choiceHeld : 0;
      };
      try {
        const g = await Game.open(ctx, server.url + '?log=1');
        await g.untilScene('HelloWorld', 30000);
        assert.ok(g.warnings.some((w) => /stalled|too slow/.test(w) && w.includes('asked for again')), g.warnings.join('\n'));
        await g.page.waitForFunction(() => partyPage.timing.firstFrame);
        // Start waits for the choice screen's pictures, then goes on without them, saying so.
        await startGame(g);
        const notice = g.page.locator('#notice');
        await notice.waitFor({ state: 'visible' });
        assert.match(await notice.textContent(), /could not be downloaded, so a screen may not be shown whole.*fetched again when the connection is back/);
        // The server answers again: the pictures come without another word.
        choiceHeld.release();
        await g.until('the choice screen\'s pictures', () => g.page.evaluate(() =>
          Module.FS.analyzePath(`/res/${partyPage.density}x/game/background.png`).exists), 30000);
        // Once every file is in, the line goes.
        await notice.waitFor({ state: 'hidden', timeout: 60000 });
        assert.equal(await g.page.evaluate(() => partyPage.filesPending()), 0);
      } finally {
        choiceHeld.release();
      }
    });
  });

  test('a picture of the title missing on the host: a plain message with Try again, not a checkerboard', async () => {
    await onOwnServer({ network: QUICK }, async (server, ctx) => {
      server.overrides.set('/res/2x/main/title.png', null);
      const g = await Game.open(ctx, server.url + '?log=1');
      const retry = g.page.locator('#retry');
      await retry.waitFor({ state: 'visible', timeout: 30000 });
      const [what, tryThis] = await g.page.locator('#failure p').allTextContents();
      assert.match(what, /res\/2x\/main\/title\.png did not arrive \(this site does not have it\)/);
      assert.match(tryThis, /copy of the game on this site is broken/);
      assert.deepEqual(g.scenes(), []);
      assert.ok(g.warnings.some((w) => w.includes('res/2x/main/title.png answered HTTP 404')), 'the detail is on the console');
      server.overrides.delete('/res/2x/main/title.png');
      await retry.click();
      await g.untilScene('HelloWorld', 30000);
    });
  });

  test('the bar counts the program\'s bytes and says in words how far it is, or that the network is quiet', async () => {
    await onOwnServer({ network: { wordsAfter: 300, quietAfter: 1500 } }, async (server, ctx) => {
      const everything = held(), pictures = held();
      server.delay = (path) => (/^\/(partygame\.|files\.json)/.test(path) ? everything : title(path) ? pictures : 0);
      try {
        const g = await Game.open(ctx, server.url + '?log=1');
        const words = g.page.locator('#progress-words');
        await g.until('words for a quiet network', async () => /Waiting for the network/.test(await words.textContent()));
        everything.release();
        // The title's pictures are held: the program and the list are most of the bar.
        await g.until('the bar past half', () => g.page.evaluate(() => parseFloat(document.querySelector('#bar > div').style.width) >= 50));
        const { wasm } = await g.page.evaluate(() => ({ wasm: performance.getEntriesByType('resource').some((e) => e.name.includes('partygame.wasm')) }));
        assert.ok(wasm, 'the wasm is in');
        assert.deepEqual(g.scenes(), []);
        pictures.release();
        await g.untilScene('HelloWorld', 30000);
        await g.page.locator('#progress').waitFor({ state: 'hidden' });
      } finally {
        everything.release();
        pictures.release();
      }
    });
  });

  test('a phone visited upright, then turned sideways offline and reloaded: every picture drawn', async () => {
    await onOwnServer(undefined, async (server, ctx) => {
      const g = await Game.open(ctx, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      assert.equal((await g.pageState()).density, 2);
      await offlineCopy(g);
      await copyHolds(g, [1, 2]);
      server.down = true;
      await g.page.setViewportSize({ width: 915, height: 412 });
      const turned = new Game(g.page);
      await g.page.reload();
      await turned.untilScene('HelloWorld');
      assert.equal((await turned.pageState()).density, 1, 'sideways, the stage takes 1x');
      await startGame(turned);
      assert.deepEqual(bad(turned), [], 'no placeholder');
      assert.deepEqual(turned.warnings.filter((w) => w.includes('could not be fetched')), []);
      assert.deepEqual(turned.errors, []);
    });
  });

  test('the offline copy mends itself at launch: one file gone, then every cache gone, then offline play', async () => {
    await onOwnServer(undefined, async (server, ctx) => {
      let g = await Game.open(ctx, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      await offlineCopy(g);
      await copyHolds(g, [1, 2]);
      for (const loss of [
        async () => { for (const n of await caches.keys()) await (await caches.open(n)).delete('res/2x/game/background.png'); },
        async () => { for (const n of await caches.keys()) await caches.delete(n); },
      ]) {
        await g.page.evaluate(loss);
        g = new Game(g.page);
        await g.page.reload();
        await g.untilScene('HelloWorld');
        await copyHolds(g, [1, 2]);
      }
      server.down = true;
      g = new Game(g.page);
      await g.page.reload();
      await g.untilScene('HelloWorld');
      await startGame(g);
      assert.deepEqual(bad(g), [], 'no placeholder offline');
      assert.deepEqual(g.errors, []);
    });
  });

  test('the program\'s files are asked for under their content\'s hash, so two builds never pair', async () => {
    const sha = (file) => createHash('sha256').update(readFileSync(file)).digest('hex').slice(0, 16);
    const site = mkdtempSync(join(tmpdir(), 'partygame-versions-'));
    cpSync(PAGE_DIR, site, { recursive: true });
    const server = await serve(site);
    const ctx = await phone();
    try {
      const asked = async () => {
        const page = await ctx.newPage();
        const urls = [];
        page.on('request', (r) => urls.push(new URL(r.url())));
        const g = new Game(page);
        await page.goto(server.url + '?log=1');
        await g.untilScene('HelloWorld');
        await page.close();
        const of = {};
        for (const name of ['partygame.js', 'partygame.wasm', 'files.json']) {
          of[name] = urls.filter((u) => u.pathname === '/' + name).map((u) => u.searchParams.get('v'));
          assert.deepEqual(of[name], [sha(join(site, name))], name);
        }
        // The loader is the page's own: no file of its own to pair with another build's.
        assert.deepEqual(urls.filter((u) => u.pathname === '/boot.js'), []);
        return of;
      };
      const before = await asked();
      // A new build of the script alone: its name changes (in the page), the program's not.
      appendFileSync(join(site, 'partygame.js'), '\n// the next build\n');
      execFileSync('python3', [MAKE_PAGE, '--stamp', site], { stdio: 'ignore' });
      const after = await asked();
      assert.notDeepEqual(after['partygame.js'], before['partygame.js']);
      assert.deepEqual(after['partygame.wasm'], before['partygame.wasm']);
    } finally {
      await ctx.closeAll();
      await server.close();
      rmSync(site, { recursive: true, force: true });
    }
  });
});
