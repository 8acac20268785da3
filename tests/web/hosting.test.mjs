// The page as a host puts it online, and the service worker that keeps each copy: a first
// visit takes each file once; two copies side by side on one site each keep their own; a
// new build reaches a returning player whole at the next launch, having moved only the files
// that changed, and never mixes into a game that is running; a failed install is said.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { crc32 } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { Game, phone, PAGE_DIR, serve } from './support.mjs';

const MAKE_PAGE = resolve(dirname(fileURLToPath(import.meta.url)), '../../tools/web/make_page.py');
const sha = (b) => createHash('sha256').update(b).digest('hex');

// A site of copies of the page: {'games/party': copy, ...}, each a fresh copy of build-web.
function site(paths) {
  const top = mkdtempSync(join(tmpdir(), 'partygame-site-'));
  for (const p of paths) {
    mkdirSync(join(top, p), { recursive: true });
    cpSync(PAGE_DIR, join(top, p), { recursive: true });
  }
  return top;
}

// The build's list in sw.js: path -> hash.
function version(dir) {
  const sw = readFileSync(join(dir, 'sw.js'), 'utf8');
  const files = JSON.parse(sw.match(/const FILES = (\[[\s\S]*?\n\]);/)[1]);
  return { name: sw.match(/const VERSION = '(\w+)'/)[1], files: new Map(files.map(([p, d, h]) => [p, { density: d, hash: h }])) };
}

// A new build in which one picture changed (the same pixels, another PNG: a text chunk
// before its end) and, unless asked not to, the page's text, stamped by make_page.py as
// `make web` stamps a build. Returns the new picture.
const MARK = '<!-- the next build -->';
function newBuild(dir, rel, { page = true } = {}) {
  if (page) {
    const index = join(dir, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('<head>', '<head>' + MARK));
  }
  const file = join(dir, rel);
  const png = readFileSync(file);
  const data = Buffer.from(`Comment\0changed ${Date.now()}`, 'latin1');
  const chunk = Buffer.alloc(12 + data.length);
  chunk.writeUInt32BE(data.length, 0);
  chunk.write('tEXt', 4, 'latin1');
  data.copy(chunk, 8);
  chunk.writeUInt32BE(crc32(chunk.subarray(4, 8 + data.length)), 8 + data.length);
  const iend = png.length - 12;
  writeFileSync(file, Buffer.concat([png.subarray(0, iend), chunk, png.subarray(iend)]));
  execFileSync('python3', [MAKE_PAGE, '--stamp', dir], { stdio: 'ignore' });
  return readFileSync(file);
}

async function kept(game) {
  await game.until('the service worker in charge', () => game.page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active.state === 'activated' && navigator.serviceWorker.controller);
  }), 60000);
}

// What the browser does when a page of the copy is opened: it asks the server for sw.js. (The
// game's own page asks too, but Chromium answers a page that plays WebGL on swiftshader
// only a minute later, so the tests ask from a plain page of the copy.)
async function lookForUpdate(ctx, url) {
  const page = await ctx.newPage();
  await page.goto(url + 'files.json');
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
  await page.close();
}

// Every file of a folder given one time, as an archive with normalised times gives it.
const ARCHIVED = new Date('2026-01-01T00:00:00Z');
function normaliseTimes(dir) {
  for (const e of readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (e.isFile()) utimesSync(join(e.parentPath ?? e.path, e.name), ARCHIVED, ARCHIVED);
  }
}

// A host whose validators are a file's size and time (as most hosts' are): a conditional
// request for one of `paths` is answered 304, since neither has changed.
function judgeBySizeAndTime(server, paths) {
  const [handler] = server.server.listeners('request');
  server.server.removeAllListeners('request');
  server.server.on('request', (req, res) => {
    const conditional = req.headers['if-none-match'] || req.headers['if-modified-since'];
    if (conditional && paths.includes(new URL(req.url, server.url).pathname)) {
      res.writeHead(304);
      res.end();
    } else {
      handler(req, res);
    }
  });
}

const caches = (game) => game.page.evaluate(() => caches.keys());
const served = (server, from) => server.requests.slice(from).filter((r) => r.status === 200);
const TITLE = 'res/2x/main/title.png';

describe('hosting', { concurrency: true }, () => {
  test('a first visit fetches each file once', async () => {
    const top = site(['']);
    const server = await serve(top);
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url);
      await kept(g);
      const counts = new Map();
      for (const r of served(server, 0)) counts.set(r.path, (counts.get(r.path) || 0) + 1);
      // The favicon is fetched by the browser outside the page's cache, once more by the worker.
      counts.delete('/icons/icon-192.png');
      const twice = [...counts].filter(([, n]) => n > 1);
      assert.deepEqual(twice, [], 'no file came twice');
      // The pictures of both densities a phone takes, upright and sideways.
      const { files } = version(top);
      const { densitiesKept } = await g.pageState();
      assert.deepEqual(densitiesKept, [1, 2]);
      const game = [...files].filter(([, f]) => f.density === 0 || densitiesKept.includes(f.density));
      assert.equal(counts.size + 1 /* the favicon */, game.length + 1 /* sw.js */, 'every file the device plays with, once');
      const bytes = served(server, 0).reduce((n, r) => n + r.bytes, 0);
      const size = game.reduce((n, [p]) => n + readFileSync(join(top, p === './' ? 'index.html' : p)).length, 0);
      console.log(`# first visit: ${bytes} bytes served for ${size} bytes of game`);
      assert.ok(bytes < size * 1.05, `${bytes} bytes served for ${size}`);
    } finally {
      await ctx.closeAll();
      await server.close();
      rmSync(top, { recursive: true, force: true });
    }
  });

  test('two copies on one site each play offline after the other was visited', async () => {
    const top = site(['games/party', 'games/party2']);
    newBuild(join(top, 'games/party2'), TITLE);  // a second version beside the first
    const server = await serve(top);
    const ctx = await phone();
    try {
      const one = await Game.open(ctx, server.url + 'games/party/?log=1');
      await kept(one);
      const two = await Game.open(ctx, server.url + 'games/party2/?log=1');
      await kept(two);
      await one.page.close();
      await two.page.close();
      const names = await caches(await Game.open(ctx, server.url + 'games/party/files.json'));
      assert.deepEqual(names.map((n) => n.split(' ')[1]).sort(),
                       [server.url + 'games/party/', server.url + 'games/party2/'], 'one cache for each copy');

      server.down = true;
      for (const path of ['games/party/', 'games/party2/']) {
        const g = await Game.open(ctx, server.url + path + '?log=1');
        await g.untilScene('HelloWorld');
        // Every file of the copy is in, and the engine has had frames to take them.
        await g.until('every file in', () => g.page.evaluate(() => partyPage.filesPending() === 0));
        await g.frames(2);
        assert.deepEqual(g.of('log').filter((l) => l.priority >= 5), [], `${path}: every file there offline`);
        assert.deepEqual(g.errors, []);
        await g.page.close();
      }
    } finally {
      server.down = false;
      await ctx.closeAll();
      await server.close();
      rmSync(top, { recursive: true, force: true });
    }
  });

  test('a changed picture reaches a returning player at the next launch, whole, having moved only the changed files', async () => {
    const top = site(['']);
    const server = await serve(top);
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      await kept(g);
      const old = version(top);
      const oldTitle = readFileSync(join(top, TITLE));

      // A new build goes up while the game runs; the browser looks for it.
      const from = server.requests.length;
      const newTitle = newBuild(top, TITLE);
      const now = version(top);
      await lookForUpdate(ctx, server.url);
      await g.until('the new version waiting', () => g.page.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return !!(r.waiting && r.waiting.state === 'installed');
      }), 60000);

      // Only what changed came: the picture, the list of sizes, the page that names the list
      // by its hash (and carries the title's sizes), the worker.
      const changed = [...now.files].filter(([p, f]) => old.files.get(p)?.hash !== f.hash).map(([p]) => '/' + p);
      assert.deepEqual(changed.sort(), ['/./', '/files.json', '/' + TITLE]);
      const moved = served(server, from);
      assert.deepEqual(moved.map((r) => r.path).sort(), ['/', '/files.json', '/' + TITLE, '/sw.js'].sort());
      const bytes = moved.reduce((n, r) => n + r.bytes, 0);
      console.log(`# update: ${bytes} bytes moved (${moved.map((r) => `${r.path} ${r.bytes}`).join(', ')})`);

      // The running game is not touched: it still gets the old picture.
      const running = await g.page.evaluate(async (t) => {
        const b = new Uint8Array(await (await fetch(t)).arrayBuffer());
        return [b.length, Module.FS.readFile('/' + t).length, (await (await fetch('./')).text()).includes('next build')];
      }, TITLE);
      assert.deepEqual(running, [oldTitle.length, oldTitle.length, false], 'no new file in the running game');

      // The next launch plays the new version whole.
      const launched = server.requests.length;
      const again = new Game(g.page);
      await g.page.reload();
      await again.untilScene('HelloWorld');
      await again.page.waitForFunction(() => partyPage.filesLeft === 0 && partyPage.started);
      const seen = await again.page.evaluate(async (t) => {
        const list = await (await fetch('files.json')).json();
        return { title: Array.from(Module.FS.readFile('/' + t)), size: list.files.find((f) => f.path === t.slice(4)).size,
                 page: document.head.innerHTML.includes('the next build'),
                 caches: await caches.keys(), waiting: !!(await navigator.serviceWorker.getRegistration()).waiting };
      }, TITLE);
      assert.equal(sha(Buffer.from(seen.title)), sha(newTitle), 'the new picture in the game');
      assert.equal(seen.page, true, 'on the new page');
      assert.equal(seen.size, newTitle.length, 'and the new list with it');
      assert.equal(seen.waiting, false);
      assert.deepEqual(seen.caches.map((n) => n.split(' ')[2]), [now.name], 'the old version\'s cache is gone');
      assert.deepEqual(served(server, launched).filter((r) => r.path !== '/sw.js'), [], 'the launch came from the new copy');
      assert.deepEqual(again.of('log').filter((l) => l.priority >= 5), []);
    } finally {
      await ctx.closeAll();
      await server.close();
      rmSync(top, { recursive: true, force: true });
    }
  });

  // The page changes and keeps its length (its language tag in capitals); the build is stamped and every time set
  // back to the archive's. On this server the content's hash says it changed; on a host that
  // judges by size and time, sw.js is seen to change (it is not a size-and-time host for it)
  // and the worker's last try at the page must pass the HTTP cache by.
  const SAME = [['this server', false], ['a host whose validators are size and time', true]];
  for (const [host, bySizeAndTime] of SAME) {
    test(`a change that keeps the size and the time reaches a returning player at the next launch (${host})`, async () => {
      const top = site(['']);
      normaliseTimes(top);
      const server = await serve(top);
      if (bySizeAndTime) judgeBySizeAndTime(server, ['/', '/index.html']);
      const ctx = await phone();
      try {
        const g = await Game.open(ctx, server.url + '?log=1');
        await kept(g);

        const index = join(top, 'index.html');
        const page = readFileSync(index, 'utf8');
        assert.ok(page.includes('<html lang="en">'), 'the text to change is on the page');
        writeFileSync(index, page.replace('<html lang="en">', '<html lang="EN">'));
        execFileSync('python3', [MAKE_PAGE, '--stamp', top], { stdio: 'ignore' });
        if (!bySizeAndTime) normaliseTimes(top);
        else utimesSync(index, ARCHIVED, ARCHIVED);
        assert.equal(readFileSync(index).length, Buffer.byteLength(page));

        await lookForUpdate(ctx, server.url);
        const said = await g.until('the new version waiting, or the worker\'s word', () => g.page.evaluate(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          return r.waiting && r.waiting.state === 'installed' ? 'installed' : '';
        }) || g.warnings.find((w) => w.startsWith('E/web: the offline copy')), 60000);
        assert.equal(said, 'installed');

        const again = new Game(g.page);
        await g.page.reload();
        await again.untilScene('HelloWorld');
        const seen = await again.page.evaluate(() => document.documentElement.getAttribute('lang') === 'EN');
        assert.equal(seen, true, 'the new page at the next launch');
        assert.deepEqual(again.of('log').filter((l) => l.priority >= 5), []);
      } finally {
        await ctx.closeAll();
        await server.close();
        rmSync(top, { recursive: true, force: true });
      }
    });
  }

  test('a launch while another window of the copy is still loading stays on the version in use, whole', async () => {
    const top = site(['']);
    const server = await serve(top);
    server.overrides.set('/slow.txt', Buffer.from('wait 1\n'));
    const ctx = await phone();
    let release = () => {};
    try {
      const first = await Game.open(ctx, server.url + '?log=1');
      await kept(first);
      await first.page.close();
      const oldTitle = readFileSync(join(top, TITLE));

      // A window opens on the version in use and is still loading (the server holds its
      // script back until the launch beside it is up) while a new version comes and waits.
      let asked = false;
      const held = new Promise((r) => { release = r; });
      server.delay = (p) => (p === '/slow.txt' ? ((asked = true), held) : 0);
      const loading = await Game.open(ctx, server.url + '?script=slow.txt&log=1');
      await loading.until('the script asked for', () => asked);
      const newTitle = newBuild(top, TITLE);
      await lookForUpdate(ctx, server.url);
      await loading.until('the new version waiting', () => loading.page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration()).waiting), 60000);
      assert.equal((await loading.pageState()).done, null, 'the window is still loading');

      // A launch beside it.
      const launch = await Game.open(ctx, server.url + '?log=1');
      await launch.untilScene('HelloWorld');
      release();
      await loading.until('the script', async () => (await loading.pageState()).done, 60000);
      const title = (game) => game.page.evaluate((t) => Array.from(Module.FS.readFile('/' + t)), TITLE);
      const newPage = (game) => game.page.evaluate(() => document.head.innerHTML.includes('the next build'));
      assert.equal(sha(Buffer.from(await title(loading))), sha(oldTitle), 'the loading window got the old picture');
      assert.equal(sha(Buffer.from(await title(launch))), sha(oldTitle), 'and so did the launch beside it');
      assert.deepEqual([await newPage(loading), await newPage(launch)], [false, false], 'with the old page');

      // Once no window is loading, the next launch takes the new version up.
      await loading.page.close();
      await launch.page.close();
      const next = await Game.open(ctx, server.url + '?log=1');
      await next.untilScene('HelloWorld');
      await next.page.waitForFunction(() => partyPage.filesLeft === 0);
      assert.equal(sha(Buffer.from(await title(next))), sha(newTitle));
      assert.equal(await newPage(next), true);
    } finally {
      release();
      server.delay = () => 0;
      await ctx.closeAll();
      await server.close();
      rmSync(top, { recursive: true, force: true });
    }
  });

  test('a failed install is said on the page\'s console and leaves no cache', async () => {
    const top = site(['']);
    const server = await serve(top);
    server.overrides.set('/res/2x/game/dog_1.png', null);
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      await g.until('the worker\'s word', () => g.warnings.find((w) => w.startsWith('E/web: the offline copy')), 60000);
      assert.ok(g.warnings.includes('E/web: the offline copy could not be made: res/2x/game/dog_1.png answered 404'),
                g.warnings.filter((w) => w.startsWith('E/web')).join('; '));
      const state = await g.page.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return { caches: await caches.keys(), controller: !!navigator.serviceWorker.controller, active: !!(r && r.active) };
      });
      assert.deepEqual(state, { caches: [], controller: false, active: false });
    } finally {
      await ctx.closeAll();
      await server.close();
      rmSync(top, { recursive: true, force: true });
    }
  });
});
