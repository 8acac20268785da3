// How the page loads: the title needs only its own pictures and shows as soon as they are in;
// the rest come behind it one group after the other (what the next screens need first, the
// sounds late), and a touch that could open a screen waits until what that screen needs is
// in, losing no lift however long it waits; a slow first screen shows a plain bar. Bad files
// on the server end as they do on every platform: one log line, a placeholder, and the game
// goes on.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync, truncateSync, unlinkSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { untilInput } from './flow.mjs';
import { buttonsOf, Game, headless, phone, PAGE_DIR, serve } from './support.mjs';

let server;
before(async () => { server = await serve(PAGE_DIR); });
after(async () => { await server.close(); });

const first = (path) => /^\/res\/[1-9]x\/main\//.test(path);
const rest = (path) => path.startsWith('/res/') && !first(path);

describe('loading', { concurrency: false }, () => {
  test('the title shows before the rest is in, and a touch waits for the rest', async () => {
    // Every file of the rest is held back until one moment, 6 s after the first is asked.
    let until = 0;
    server.delay = (path) => {
      if (!rest(path)) return 0;
      until = until || Date.now() + 6000;
      return Math.max(0, until - Date.now());
    };
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      const early = await g.pageState();
      assert.ok(early.filesLeft > 0, 'the title is up while the rest is on its way');
      await g.page.waitForFunction(() => partyPage.timing.firstFrame);
      const { design } = await g.geometry();
      // Start, where the title's first dump shows it: the choice screen needs game/.
      await g.tap(...buttonsOf(await g.dump(), design, /^main\/start_\d\.png$/)[0].at);
      await g.page.locator('#progress').waitFor({ state: 'visible' });
      assert.deepEqual(g.scenes(), ['HelloWorld'], 'the touch waits');
      await g.untilScene('GameScene');
      assert.ok(await g.page.evaluate(() => ['background', 'egg_1', 'balloon_2'].every((n) =>
        Module.FS.analyzePath(`/res/${partyPage.density}x/game/${n}.png`).exists)),
                'the touch went in once the choice screen\'s pictures were in');
      assert.equal(await g.page.locator('#progress').isVisible(), false);
      // Everything the choice screen shows was there: no placeholder, no missing file.
      await untilInput(g, 'GameScene');
      assert.deepEqual(g.of('log').filter((l) => l.priority >= 5), []);
    } finally {
      server.delay = () => 0;
      await ctx.closeAll();
    }
  });

  test('the program and the title\'s pictures are asked for on the page\'s own answer, waiting for no other', async () => {
    // The list is held back until everything the title needs has been asked for: a page that
    // waited for it, or for a loader of its own, would ask for nothing more and time out.
    const listing = JSON.parse(await readFile(join(PAGE_DIR, 'files.json'), 'utf8'));
    const titleOf = (d) => listing.files.filter((f) => f.group === 0 && f.density === d).map((f) => '/res/' + f.path);
    const asked = new Set();
    let release;
    const held = new Promise((r) => { release = r; });
    server.delay = (path) => { asked.add(path); return path === '/files.json' ? held : 0; };
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      const needed = () => ['/partygame.wasm', '/partygame.js', '/files.json'].every((p) => asked.has(p)) &&
          listing.densities.some((d) => titleOf(d).every((p) => asked.has(p)));
      await g.until('the program and the title\'s pictures asked for', needed);
      release();
      await g.untilScene('HelloWorld');
      assert.equal(asked.has('/boot.js'), false, 'no loader of its own');
      // What the page says each of them waited on, besides the page: nothing.
      const waits = await g.page.evaluate(() => partyPage.asks().filter((a) => a.waitedOn.length).map((a) => a.url));
      assert.deepEqual(waits, []);
    } finally {
      server.delay = () => 0;
      release();
      await ctx.closeAll();
    }
  });

  test('the engine is set up while the title\'s pictures come, the title built once they are in, and a key before it does nothing', async () => {
    let release;
    const held = new Promise((r) => { release = r; });
    server.delay = (path) => first(path) && path.endsWith('/main.png') ? held : 0;
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      // main() has set the engine up (its WebGL context, its shaders) with the title's
      // background still on its way, and launched no app.
      await g.page.waitForFunction(() => partyPage.timing.prepared);
      assert.deepEqual(await g.page.evaluate(() => [partyPage.started, partyPage.fileComing(partyPage.density + 'x/main/main.png')]),
                       [false, true]);
      assert.deepEqual(g.scenes(), []);
      // The back key (Escape) while there is no title: the title would end the app on it.
      await g.page.keyboard.press('Escape');
      release();
      await g.untilScene('HelloWorld');
      // Everything input waits for is in, and the engine has had frames to take a held key.
      await g.page.waitForFunction(() => partyPage.filesPending() === 0);
      await g.frames(30);
      assert.equal((await g.pageState()).ended, false, 'the key before the title ended nothing');
      assert.deepEqual(g.scenes(), ['HelloWorld']);
    } finally {
      server.delay = () => 0;
      release();
      await ctx.closeAll();
    }
  });

  test('the files come one group after the other, and the title music, fetched late, plays from the first touch', async () => {
    const groups = new Map(JSON.parse(await readFile(join(PAGE_DIR, 'files.json'), 'utf8')).files
      .map((f) => ['/res/' + f.path, f.group]));
    server.requests.length = 0;
    server.delay = (path) => (path === '/res/music/backmusic.mp3' ? 1500 : 0);
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      const { h } = (await g.geometry()).design;
      await g.tap(270, h - 60);  // the sky: audio starts, before the music is in
      await g.until('the title music', async () =>
        (await g.pageState()).events.some((e) => e.kind === 'music' && e.path === 'music/backmusic.mp3'));
      await g.page.waitForFunction(() => partyPage.filesPending() === 0 && partyPage.filesLeft === 0);
      // The page's own requests: the offline copy asks for every file again afterwards.
      const asked = [...new Set(server.requests.filter((p) => groups.has(p)))];
      const order = asked.map((p) => groups.get(p));
      assert.deepEqual(order, order.slice().sort((a, b) => a - b), 'no file asked for before a group ahead of it is in');
      assert.deepEqual(g.of('log').filter((l) => l.priority >= 5), [], 'no sound was taken as missing');
    } finally {
      server.delay = () => 0;
      await ctx.closeAll();
    }
  });

  test('a long press on Start, moved about and let go while the choice screen\'s files come, still opens it', async () => {
    // Far more moves than the held input has room for: they are merged, and the lift is kept.
    server.delay = (path) => (/^\/res\/[1-9]x\/game\//.test(path) ? 3000 : 0);
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      await g.page.waitForFunction(() => partyPage.timing.firstFrame);
      const { h } = (await g.geometry()).design;
      const at = await g.toPage(270, Math.floor(h / 3));
      const cdp = await ctx.newCDPSession(g.page);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...at, id: 1 }] });
      for (let i = 0; i < 600; i++) {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: at.x + (i % 7) - 3, y: at.y, id: 1 }] });
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      assert.deepEqual(g.scenes(), ['HelloWorld'], 'the press waits for the files');
      await g.untilScene('GameScene');
    } finally {
      server.delay = () => 0;
      await ctx.closeAll();
    }
  });

  test('a first screen slower than half a second shows a plain progress bar', async () => {
    // The title's files are held back until the bar has shown, however long the page takes
    // to get there: the bar must come while they are missing, not within some time.
    let release;
    const held = new Promise((r) => { release = r; });
    server.delay = (path) => (first(path) ? held : 0);
    const ctx = await phone();
    try {
      const page = await ctx.newPage();
      const g = new Game(page);
      await page.goto(server.url + '?log=1');
      await page.locator('#progress').waitFor({ state: 'visible', timeout: 30000 });
      assert.equal((await g.pageState()).started, false);
      assert.deepEqual(g.scenes(), []);
      release();
      await g.untilScene('HelloWorld');
      await page.locator('#progress').waitFor({ state: 'hidden' });
    } finally {
      release();
      server.delay = () => 0;
      await ctx.closeAll();
    }
  });

  test('a missing picture and a damaged sound on the server: the same lines as headless, and the game goes on', async () => {
    // The title's word picture is gone and the click is cut short. A 1080 x 1920 screen
    // takes the pictures of density 2; headless is given that density alone, as the page
    // fetches it alone.
    const res = mkdtempSync(join(tmpdir(), 'partygame-res-'));
    cpSync(join(PAGE_DIR, 'res', '2x'), join(res, '2x'), { recursive: true });
    cpSync(join(PAGE_DIR, 'res', 'music'), join(res, 'music'), { recursive: true });
    unlinkSync(join(res, '2x/main/title.png'));
    truncateSync(join(res, 'music/click.wav'), 100);
    server.overrides.set('/res/2x/main/title.png', null);
    server.overrides.set('/res/music/click.wav', await readFile(join(res, 'music/click.wav')));
    const script = 'wait 2\ndump\ntap 270 320\nwait 1.5\ntap 385 596\nwait 1.5\ndump\n';
    server.overrides.set('/bad.txt', Buffer.from(script));
    const ctx = await phone();
    try {
      const reference = headless(script, ['--seed', '3', '--screen', '1080x1920', '--assets', res]);
      const g = await Game.open(ctx, server.url + '?seed=3&screen=1080x1920&script=bad.txt&log=1');
      await g.until('the script', async () => (await g.pageState()).done, 60000);
      const said = (lines) => lines.filter((l) => l.type === 'log' && l.priority >= 5).map((l) => [l.tag, l.text]);
      const expected = said(reference);
      assert.equal(expected.length, 2, JSON.stringify(expected));  // one line for each bad file
      assert.deepEqual(said(g.lines), expected);
      // The placeholder stands where the picture would be, as headless has it.
      const dumps = (lines) => lines.filter((l) => l.type === 'dump').map((l) => JSON.stringify(l));
      assert.deepEqual(dumps(g.lines), dumps(reference));
      assert.deepEqual(g.scenes(), ['HelloWorld', 'GameScene'], 'the game went on to the choice screen');
      assert.equal((await g.pageState()).density, 2);
      assert.ok(g.warnings.some((w) => w.includes('res/2x/main/title.png could not be fetched')));
    } finally {
      server.overrides.delete('/res/2x/main/title.png');
      server.overrides.delete('/res/music/click.wav');
      rmSync(res, { recursive: true, force: true });
      await ctx.closeAll();
    }
  });
});
