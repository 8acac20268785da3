// The page in the other two browser engines, Firefox and WebKit (every iPhone browser is
// WebKit), each in a real window: it boots to the title, one game is played to game over
// with its sounds, the back key behaves, and a script prints the same lines as headless. It
// asserts only what holds on any stage and window size.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { desktop, firefox, webkit } from './engines.mjs';
import { GAMES, HAZARDS, PARITY_SCRIPT, playToGameOver, SAFE, sharedLines, toTheGame, untilButton, untilInput } from './flow.mjs';
import { PNG } from './png.mjs';
import { Game, headless, PAGE_DIR, screenOf, serve } from './support.mjs';

// A portrait window, as a phone's.
const WINDOW = { width: 450, height: 800 };

let server;
before(async () => {
  server = await serve(PAGE_DIR);
  server.overrides.set('/start.html', Buffer.from('<!doctype html><title>before</title><p>before</p>'));
  server.overrides.set('/parity.txt', Buffer.from(PARITY_SCRIPT));
});
after(async () => { await server.close(); });

const audioState = (g) => g.page.evaluate(() => partyPage.audioContext && partyPage.audioContext.state);

for (const [name, open] of [['firefox', firefox], ['webkit', webkit]]) {
  describe(name, { concurrency: false }, () => {
    let desk, engine;
    const pages = [];
    // Each test's pages are closed after it, whatever it left them at.
    const browser = { newPage: async () => { const p = await engine.newPage(); pages.push(p); return p; } };
    before(async () => {
      desk = await desktop();
      engine = await open(desk, WINDOW);
    });
    afterEach(async () => {
      for (const p of pages.splice(0)) await p.close();
    });
    after(async () => {
      try {
        if (engine) await engine.close();
      } finally {
        if (desk) await desk.close();
      }
    });

    test('boots to the title at the stage\'s size and draws it', async () => {
      const g = await Game.open(browser, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      const { canvas, design, dpr } = await g.geometry();
      const box = await g.page.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return [r.width, r.height];
      });
      // The canvas's buffer is its box at the device's pixel ratio, and the game's design is
      // 540 wide with the height of the canvas's shape.
      assert.deepEqual([canvas.w, canvas.h], box.map((v) => Math.max(1, Math.round(v * dpr))));
      assert.equal(design.w, 540);
      assert.equal(design.h, Math.ceil(Math.fround(canvas.h / Math.fround(canvas.w / 540))));
      // The page's first guess of the pictures' density runs the engine's rule here too: on
      // this canvas and on a phone's screens it is the engine's answer (densities 1 and 2).
      const screens = [[canvas.w, canvas.h], [1080, 1920], [720, 1280], [2402, 1082], [675, 1200]];
      const [guessed, engine] = await g.page.evaluate((screens) => [
        screens.map(([w, h]) => partyPage.densityGuess(w, h)),
        screens.map(([w, h]) => Module._web_density_for(w, h, 3)),
      ], screens);
      assert.deepEqual(guessed, engine);
      assert.deepEqual(engine.slice(1), [2, 2, 1, 1]);
      // The title's pictures decoded by the browser where it has an exact way (Firefox: every
      // one, through WebGL; WebKit: those opaque or clear everywhere, the sky), the others by
      // the engine (the atlas's pictures are taken when it is first drawn).
      await g.until('the title\'s first frame', () => g.page.evaluate(() => !!partyPage.timing.firstFrame));
      const decoded = await g.page.evaluate(() => JSON.parse(JSON.stringify(partyPage.decoded)));
      assert.ok(decoded.given >= (name === 'firefox' ? 5 : 1), JSON.stringify(decoded));
      await g.wait(3);  // the title's words have landed
      const png = PNG.read(await g.page.screenshot());
      const at = async (x, y) => png.pixel(...Object.values(await g.toPage(x, y)).map((v) => Math.floor(v * dpr)));
      // The top fifth is mostly sky, round the clouds, the sun and the confetti.
      const top = await g.toPage(0, design.h);
      const bottom = await g.toPage(539, Math.floor(design.h * 0.8));
      let sky = 0, all = 0;
      for (let y = Math.ceil(top.y * dpr); y < bottom.y * dpr; y += 4) {
        for (let x = Math.ceil(top.x * dpr); x < bottom.x * dpr; x += 4, all++) {
          const p = png.pixel(x, y);
          if (p[2] > 200 && p[0] < 150) sky++;
        }
      }
      assert.ok(sky > all / 3, `sky at the top: ${sky} of ${all}`);
      const start = await at(170, Math.floor(design.h / 3));
      assert.ok(start[1] > 150 && start[0] < 120 && start[2] < 140, `start button is ${start}`);
      assert.deepEqual((await at(100, 40)).slice(0, 3), [32, 32, 40], 'the banner strip');
      assert.deepEqual(g.errors, []);
    });

    test(`a radish game played by ${name === 'webkit' ? 'mouse' : 'touch'} to game over with its sounds, and home`, async () => {
      const g = await Game.open(browser, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      const { h } = (await g.geometry()).design;
      // Audio waits for the first gesture, and runs from it.
      assert.equal(await audioState(g), 'suspended');
      await g.tap(270, h - 60);  // the sky: no button there
      await g.until('audio running', async () => (await audioState(g)) === 'running');
      await toTheGame(g, GAMES.radish.card);
      const ended = await playToGameOver(g, 'radish');
      assert.equal(ended.fields.hazardsFound, HAZARDS);
      assert.equal(Number(ended.fields.playState), 0);
      const sounds = g.of('sound').map((l) => l.path);
      for (const [path, count] of GAMES.radish.sounds) {
        assert.equal(sounds.filter((p) => p === path).length, count, `${path} in ${sounds}`);
      }
      assert.equal(sounds.filter((p) => p === 'music/gameover.mp3').length, 1);
      // Every sound asked for after the first gesture started in Web Audio, the last of them
      // game over's.
      await g.until('game over\'s sound at the page', async () => (await g.pageState()).events.some(
        (e) => e.kind === 'effect' && e.path === 'music/gameover.mp3'));
      const events = (await g.pageState()).events;
      const unlock = events.findIndex((e) => e.kind === 'unlock');
      const asked = events.slice(unlock + 1).filter((e) => e.kind === 'asked');
      assert.ok(asked.length >= SAFE + HAZARDS, `${asked.length} sounds after the gesture`);
      assert.ok(asked.every((e) => !e.dropped));
      assert.deepEqual(events.filter((e) => e.kind === 'effect').map((e) => e.path).sort(),
                       asked.map((e) => e.path).sort());
      // Once the last of them has ended, nothing plays: the audio rests until the next.
      await g.until('the audio at rest', async () => (await audioState(g)) === 'suspended', 30000);
      assert.deepEqual(g.errors, []);
    });

    test('history back does nothing on a game screen and ends the app on the choice screen', async () => {
      const page = await browser.newPage();
      await page.goto(server.url + 'start.html');
      const g = new Game(page);
      await page.goto(server.url + '?log=1');
      await g.untilScene('HelloWorld');
      await toTheGame(g, GAMES.radish.card);
      await untilInput(g, 'RadishScene');
      await page.evaluate(() => history.back());
      await g.until('the game\'s entry put back', () => page.evaluate(() => history.state && history.state.party === 'game'));
      // The engine has had frames enough to act on the key, and stays on the game.
      await g.frames(10);
      assert.equal(screenOf(await g.dump()).class, 'RadishScene');
      // The game's own back button leads to the choice screen, where back ends the app.
      await g.tap(...(await untilButton(g, /^common\/back(_2)?\.png$/)).at);
      await g.until('the choice screen', () => g.scenes().filter((s) => s === 'GameScene').length === 2);
      await untilInput(g, 'GameScene');
      await page.evaluate(() => history.back());
      // Only an app that ended leaves its entries: the browser is back where it came from.
      // (Firefox's driver keeps the old address after a history step: the page is asked.)
      await g.until('the page before', async () => /start\.html$/.test(await page.evaluate(() => location.href)));
      assert.deepEqual(g.errors, []);
    });

    test('a script and a seed print the same lines as headless', async () => {
      const reference = headless(PARITY_SCRIPT, ['--seed', '7', '--screen', '1080x1920']);
      const g = await Game.open(browser, server.url + '?seed=7&screen=1080x1920&script=parity.txt&log=1');
      await g.until('the script to end', async () => (await g.pageState()).done, 120000);
      assert.deepEqual((await g.pageState()).done, { ended: true });
      await g.until('the last line', () => g.lines.at(-1)?.type === 'end');
      assert.deepEqual(sharedLines(g.lines), sharedLines(reference));
      assert.deepEqual(g.errors, []);
    });
  });
}


// A process that has ended: gone, or a zombie no one has reaped yet.
function ended(pid) {
  const stat = `/proc/${pid}/stat`;
  return !existsSync(stat) || / Z /.test(readFileSync(stat, 'utf8').replace(/^.*\)/, ''));
}

test('a WebKitWebDriver that never answers is ended, with what it started', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'partygame-driver-'));
  try {
    // A driver that starts a child of its own and listens on nothing.
    const pids = join(dir, 'pids');
    writeFileSync(join(dir, 'WebKitWebDriver'), `#!/bin/sh\nsleep 600 &\necho $$ $! > ${pids}\nwait\n`,
                  { mode: 0o755 });
    const desk = { env: { ...process.env, PATH: `${dir}:${process.env.PATH}` } };
    await assert.rejects(webkit(desk, WINDOW), /WebKitWebDriver did not start/);
    const started = readFileSync(pids, 'utf8').trim().split(' ').map(Number);
    assert.equal(started.length, 2);
    for (const pid of started) assert.ok(ended(pid), `process ${pid} still runs`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
