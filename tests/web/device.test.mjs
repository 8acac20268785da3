// What a phone's browser does around the game: audio that starts at the first touch, the
// page hidden and shown again, the phone turned, the back key through the history, the end
// of the app, and a browser without vibration.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { PNG } from './png.mjs';
import { GAMES, toTheGame, untilButton, untilDump, untilInput } from './flow.mjs';
import { child, displayFrames, Game, phone, PAGE_DIR, PHONE, screenOf, serve, setHidden, SURROUND } from './support.mjs';

let server;
before(async () => {
  server = await serve(PAGE_DIR);
  server.overrides.set('/start.html', Buffer.from('<!doctype html><title>before</title><p>before</p>'));
});
after(async () => { await server.close(); });

const audioState = (g) => g.page.evaluate(() => partyPage.audioContext && partyPage.audioContext.state);

const BACK = /^common\/back(_2)?\.png$/, START = /^main\/start_\d\.png$/;

// To a radish game of one safe radish and one fish, its play begun.
async function toRadishes(g) {
  await toTheGame(g, GAMES.radish.card, 1, 1);
  await g.untilScene('RadishScene');
  await untilDump(g, 'play on', (d) => Number(screenOf(d).fields.playState) === 1);
}

describe('the phone around the game', { concurrency: true }, () => {
  test('audio starts at the first touch, the page hidden and shown, a turn, the back key, the end', async () => {
    const ctx = await phone();
    try {
      const page = await ctx.newPage();
      await page.goto(server.url + 'start.html');
      const g = new Game(page);
      await page.goto(server.url + '?log=1');
      await g.untilScene('HelloWorld');
      const { h } = (await g.geometry()).design;

      // The title asked for its music at once; the browser holds audio until a gesture.
      assert.deepEqual(g.of('music').map((l) => l.path), ['music/backmusic.mp3']);
      assert.equal(await audioState(g), 'suspended');
      assert.deepEqual((await g.pageState()).events.filter((e) => e.kind === 'music'), []);
      await g.tap(270, h - 60);  // the sky: no button there
      await g.until('audio running', async () => (await audioState(g)) === 'running');
      await g.until('the title music', async () =>
        (await g.pageState()).events.some((e) => e.kind === 'music' && e.path === 'music/backmusic.mp3'));

      await toRadishes(g);
      // Hidden: the frame loop stops (the rear sky, which always drifts, stays put) and so
      // does the sound; shown again, the game goes on. The browser goes on showing frames of
      // the page, in each of which the sky would have drifted. Nothing plays on the field at
      // rest, so the audio stays suspended until the next sound asks for it (a running
      // context costs the CPU with nothing to play).
      const rearSky = async () => child(screenOf(await g.dump()), 39).position;
      await setHidden(page, true);
      const held = await rearSky();
      await displayFrames(page, 30);
      assert.deepEqual(await rearSky(), held, 'nothing moves in the background');
      await g.until('audio suspended', async () => (await audioState(g)) === 'suspended');
      await setHidden(page, false);
      await g.wait(0.5);
      assert.notDeepEqual(await rearSky(), held, 'the game goes on in the foreground');
      // (A banner's sound cut off by the hiding plays on to its end first.)
      await g.until('the audio at rest', async () => (await audioState(g)) === 'suspended');

      // Turned to landscape: the design size of the launch stays and the picture stands in
      // the surround, as in a desktop window.
      await page.setViewportSize({ width: PHONE.height, height: PHONE.width });
      const turned = { w: Math.round(PHONE.height * PHONE.dpr), h: Math.round(PHONE.width * PHONE.dpr) };
      await g.until('the canvas turned', async () => (await g.geometry()).canvas.w === turned.w);
      const { design, canvas } = await g.geometry();
      assert.deepEqual(canvas, turned);
      assert.equal(design.h, h);
      assert.deepEqual(screenOf(await g.dump()).fields.winHeight, h);
      const png = PNG.read(await page.screenshot());
      assert.deepEqual(png.pixel(5, Math.floor(png.height / 2)), SURROUND, 'the surround at the left');
      assert.deepEqual(png.pixel(png.width - 5, Math.floor(png.height / 2)), SURROUND, 'and at the right');
      const middle = png.pixel(Math.floor(png.width / 2), Math.floor(png.height / 2));
      assert.notDeepEqual(middle, [0, 0, 0], 'the game in the middle');

      // The back key (the browser's back, Android's back gesture) reaches the game, which
      // has no use for it here, and the game's history entry is put back for the next press.
      const length = await page.evaluate(() => history.length);
      await page.evaluate(() => history.back());
      await g.until('the entry put back', () => page.evaluate(() => history.state && history.state.party === 'game'));
      assert.equal(await page.evaluate(() => history.length), length);
      assert.equal(screenOf(await g.dump()).class, 'RadishScene');
      // The game's own back button, through the letterbox of the turned phone.
      const heard = (await g.pageState()).events.length;
      await g.tap(...(await untilButton(g, BACK)).at);
      await g.until('the choice screen', () => g.scenes().filter((s) => s === 'GameScene').length === 2);
      // Its click woke the audio and played (a click is short: the context may be at rest
      // again by the time it is looked at).
      const isClick = (e) => e.kind === 'effect' && e.path === 'music/click.wav';
      await g.until('the click played', async () => (await g.pageState()).events.slice(heard).some(isClick));
      const since = (await g.pageState()).events.slice(heard);
      assert.ok(since.slice(0, since.findIndex(isClick)).some((e) => e.kind === 'resume'),
                `the audio resumed for the click: ${JSON.stringify(since)}`);
      await page.setViewportSize({ width: PHONE.width, height: PHONE.height });

      // Escape on the choice screen ends the app: the page leaves its entries and the
      // browser is back where the player came from.
      await untilInput(g, 'GameScene');
      await page.keyboard.press('Escape');
      await page.waitForURL(/start\.html$/);
      assert.deepEqual(g.of('end').length, 1);
      assert.deepEqual(g.errors, []);
    } finally {
      await ctx.closeAll();
    }
  });

  test('a swipe or a double tap neither scrolls nor zooms the page, and the mouse plays too', async () => {
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      const cdp = await ctx.newCDPSession(g.page);
      await g.page.evaluate(() => {
        window.touchEnds = 0;
        document.addEventListener('touchend', () => window.touchEnds++, { capture: true });
      });
      // A finger dragged up the screen, then two quick taps on the sky.
      for (let y = 800; y >= 200; y -= 100) {
        await cdp.send('Input.dispatchTouchEvent', {
          type: y === 800 ? 'touchStart' : 'touchMove', touchPoints: [{ x: 200, y }] });
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await g.page.touchscreen.tap(200, 100);
      await g.page.touchscreen.tap(200, 100);
      // The page has had the three touches, and frames enough to scroll or zoom after them.
      await g.page.waitForFunction(() => window.touchEnds === 3);
      await displayFrames(g.page, 20);
      const view = await g.page.evaluate(() => ({
        scroll: [window.scrollX, window.scrollY], scale: window.visualViewport.scale,
        select: getComputedStyle(document.body).userSelect, touch: getComputedStyle(document.getElementById('canvas')).touchAction,
      }));
      assert.deepEqual(view, { scroll: [0, 0], scale: 1, select: 'none', touch: 'none' });
      // ... while the viewport leaves zoom to the reader, as accessibility audits ask.
      const viewport = await g.page.evaluate(() => document.querySelector('meta[name=viewport]').content);
      assert.doesNotMatch(viewport, /maximum-scale|user-scalable/);
      await cdp.detach();
    } finally {
      await ctx.closeAll();
    }
    // A desktop browser: no touch, the mouse is the finger.
    const desk = await phone({ viewport: { width: 800, height: 600 }, dpr: 1 });
    try {
      const g = await Game.open(desk, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      const start = await g.toPage(...(await untilButton(g, START)).at);
      await g.page.mouse.click(start.x, start.y);
      await g.untilScene('GameScene');
    } finally {
      await desk.closeAll();
    }
  });

  // A notch of 100 CSS pixels: a touch or a click that missed the canvas's place would miss
  // the start button by more than its height.
  for (const by of ['touch', 'mouse']) {
    test(`on a phone with a notch and a home bar the game keeps to the safe area, and a ${by} lands`, async () => {
      const ctx = await phone();
      try {
        const page = await ctx.newPage();
        const cdp = await ctx.newCDPSession(page);
        await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 100, bottom: 34, left: 0, right: 0 } });
        const g = new Game(page);
        await page.goto(server.url + '?log=1');
        await g.untilScene('HelloWorld');
        const box = await page.evaluate(() => {
          const r = document.getElementById('canvas').getBoundingClientRect();
          return [r.left, r.top, r.width, r.height];
        });
        assert.deepEqual(box, [0, 100, PHONE.width, PHONE.height - 100 - 34]);
        const { canvas, dpr } = await g.geometry();
        assert.deepEqual(canvas, { w: Math.round(PHONE.width * dpr), h: Math.round((PHONE.height - 134) * dpr) });
        // Under the notch and the home bar is the page, not the game.
        const png = PNG.read(await page.screenshot());
        const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor.match(/\d+/g).map(Number));
        assert.deepEqual(png.pixel(100, 20).slice(0, 3), bg);
        assert.deepEqual(png.pixel(100, png.height - 20).slice(0, 3), bg);
        const start = await g.toPage(...(await untilButton(g, START)).at);
        if (by === 'touch') await page.touchscreen.tap(start.x, start.y);
        else await page.mouse.click(start.x, start.y);
        await g.untilScene('GameScene');
        await cdp.detach();
      } finally {
        await ctx.closeAll();
      }
    });
  }

  test('the engine\'s debug lines reach the console only with log=1', async () => {
    const ctx = await phone();
    try {
      const said = {};
      for (const address of ['', '?log=1']) {
        const g = await Game.open(ctx, server.url + address);
        // The engine's first lines come before its first frame; some frames on, they are out.
        await g.page.waitForFunction(() => partyPage.timing.firstFrame);
        await g.frames(10);
        // The engine's own lines ("D/tag: text") and the JSON lines; the browser says its own.
        said[address] = g.warnings.filter((w) => /^[A-Z]\//.test(w)).concat(g.lines.map((l) => l.type));
        await g.page.close();
      }
      assert.deepEqual(said[''], []);
      assert.ok(said['?log=1'].includes('D/main: engineAppMain'), said['?log=1'].join('; '));
    } finally {
      await ctx.closeAll();
    }
  });

  test('with nowhere to go back to, the end shows "tap to play again", which starts afresh', async () => {
    const ctx = await phone();
    try {
      // A tab opened at the page itself has no entry before it.
      const opener = await ctx.newPage();
      await opener.goto(server.url + 'start.html');
      const [tab] = await Promise.all([
        ctx.waitForEvent('page'),
        opener.evaluate((url) => window.open(url, '_blank', 'noopener'), server.url + '?log=1'),
      ]);
      const g = new Game(tab);
      await g.untilScene('HelloWorld');
      assert.equal(await tab.evaluate(() => history.length), 2, 'the page and the entry the game owns');
      const { h } = (await g.geometry()).design;
      await g.tap(270, h - 60);  // the sky: audio starts, and the title's music with it
      await g.until('the title music', async () =>
        (await g.pageState()).events.some((e) => e.kind === 'music' && e.path === 'music/backmusic.mp3'));
      await tab.evaluate(() => history.back());  // the back key on the title: the app ends
      await g.until('the end', () => g.of('end').length === 1);
      // Nothing plays on behind the message, and a tap on it does not start the audio again.
      await g.until('audio suspended', async () => (await audioState(g)) === 'suspended');
      assert.ok((await g.pageState()).events.some((e) => e.kind === 'stop' && e.path === 'music/backmusic.mp3'),
                'the music was stopped');
      const again = g.page.locator('#again');
      await again.waitFor({ state: 'visible' });
      assert.equal(await again.textContent(), 'Tap to play again');
      const box = await again.boundingBox();
      await Promise.all([g.page.waitForEvent('load'), g.page.touchscreen.tap(box.width / 2, box.height / 2)]);
      const fresh = new Game(g.page);
      await fresh.untilScene('HelloWorld');
      assert.equal(await g.page.locator('#again').isVisible(), false);
    } finally {
      await ctx.closeAll();
    }
  });

  test('a browser without navigator.vibrate says so once, however often the game vibrates', async () => {
    const ctx = await phone();
    try {
      await ctx.addInitScript(() => { delete Navigator.prototype.vibrate; });
      // To a radish game of one safe radish and two fish, all three pulled.
      const script = `wait 3\ntap 270 320\nwait 1.5\ntap 385 596\nwait 1.5\ntap 290 575\ntap 290 415\ntap 290 415\ntap 210 340\nwait 3.6\ndump\n`;
      server.overrides.set('/to-radishes.txt', Buffer.from(script));
      const g = await Game.open(ctx, server.url + '?seed=5&screen=1080x1920&script=to-radishes.txt&log=1');
      await g.until('the script', async () => (await g.pageState()).done);
      const f = screenOf(g.of('dump')[0]).fields;
      const pulls = f.placedX.map((x, i) => `tap ${x} ${f.placedY[i] + 60}\nwait 1\n`).join('');
      server.overrides.set('/pulls.txt', Buffer.from(script + pulls + 'wait 1\n'));
      const p = await Game.open(ctx, server.url + '?seed=5&screen=1080x1920&script=pulls.txt&log=1');
      await p.until('the script', async () => (await p.pageState()).done);
      assert.deepEqual(p.of('vibrate').map((l) => l.seconds), [1, 1]);
      const said = p.of('log').filter((l) => /vibrat/.test(l.text));
      assert.deepEqual(said.map((l) => [l.tag, l.text]), [['web', 'vibration not available in this browser (said once)']]);
    } finally {
      await ctx.closeAll();
    }
  });
});
