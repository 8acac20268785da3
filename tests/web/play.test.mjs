// The page played by touch on a phone, as a player plays it: the title, the game choice,
// the count panel and each of the four games to game over, with what the game asked for
// (scenes, sounds, vibrations, advert calls) and what the page did with it (Web Audio,
// navigator.vibrate, the banner host) checked along the way.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { PNG } from './png.mjs';
import { GAMES, HAZARDS, playOut, SAFE, toTheGame, touchPoint, untilButton } from './flow.mjs';
import { Game, menuWith, phone, PAGE_DIR, screenOf, serve } from './support.mjs';

let server;
before(async () => { server = await serve(PAGE_DIR); });
after(async () => { await server.close(); });

async function shot(game) {
  return PNG.read(await game.page.screenshot());
}

describe('played by touch on a phone', { concurrency: true }, () => {
  test('the page boots to the title, fills the screen at the device pixel ratio and shows the art', async () => {
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      const { canvas, design, dpr } = await g.geometry();
      assert.equal(dpr, 2.625);
      assert.deepEqual(canvas, { w: Math.round(412 * dpr), h: Math.round(915 * dpr) });
      // The fixed-width rule on the canvas's pixels: 540 wide, the height from the shape.
      assert.equal(design.w, 540);
      assert.equal(design.h, Math.ceil(Math.fround(canvas.h / Math.fround(canvas.w / 540))));
      await g.wait(3);  // the title's words have landed
      const png = await shot(g);
      assert.equal(png.width, canvas.w);
      // The sky at the top, the start button's green in the middle of its place, the banner
      // strip's fill at the bottom (the banner is up from start-up).
      const at = async (x, y) => png.pixel(...Object.values(await g.toPage(x, y)).map((v) => Math.floor(v * dpr)));
      const sky = await at(270, design.h - 20);
      assert.ok(sky[2] > 200 && sky[0] < 150, `sky at the top is ${sky}`);
      const start = await at(170, Math.floor(design.h / 3));
      assert.ok(start[1] > 150 && start[0] < 120 && start[2] < 140, `start button is ${start}`);
      const strip = await at(100, 40);
      assert.deepEqual(strip.slice(0, 3), [32, 32, 40], `banner strip is ${strip}`);
      assert.deepEqual(g.errors, []);
    } finally {
      await ctx.closeAll();
    }
  });

  for (const name of Object.keys(GAMES)) {
    test(`${name}: from the title to game over and home`, async () => {
      const spec = GAMES[name];
      const ctx = await phone();
      try {
        const g = await Game.open(ctx, server.url + '?log=1');
        await g.untilScene('HelloWorld');
        await toTheGame(g, spec.card);
        await g.untilScene(spec.cls);
        let playShot;
        const { layer, ended, items } = await playOut(g, name, { first: async ({ layer, boxes, design, safe }) => {
          assert.equal(layer.class, spec.cls);
          assert.equal(Number(layer.fields.playState), 1);
          assert.deepEqual([layer.fields.safeCount, layer.fields.hazardCount], [SAFE, HAZARDS]);
          playShot = await shot(g);
          if (name !== 'radish') return 0;
          // Two fingers at once are two touches: both radishes come up.
          await g.multiTap([touchPoint(boxes, safe[0], design), touchPoint(boxes, safe[1], design)]);
          return 2;
        } });
        const taps = g.warnings.filter((t) => t.includes('touch'));
        assert.equal(ended.fields.hazardsFound, HAZARDS,
                     `after revealing ${items} of order ${layer.fields.drawOrder}: ${JSON.stringify(ended.fields)} ${taps}`);
        assert.equal(Number(ended.fields.playState), 0);
        const h = (await g.geometry()).design.h;
        const panel = menuWith(ended, { egg: 32, radish: 37, dog: 37, balloon: 63 }[name]);
        assert.ok(panel, 'the again and home buttons are up');
        const overShot = await shot(g);

        // What the game asked for.
        const sounds = g.of('sound').map((l) => l.path);
        for (const [path, count] of spec.sounds) {
          assert.equal(sounds.filter((p) => p === path).length, count, `${path} in ${sounds}`);
        }
        assert.equal(sounds.filter((p) => p === 'music/gameover.mp3').length, 1);
        assert.deepEqual(g.of('vibrate').map((l) => l.seconds), [1, 1]);
        const java = g.of('java').map((l) => [l.method, l.ok]);
        assert.deepEqual(java, [['hideAd', true], ['showAd', true]]);

        // What the page made of it: every effect started in Web Audio with its rate, pan and
        // gain, navigator.vibrate with the game's second, the banner hidden and shown again.
        const state = await g.pageState();
        const effects = state.events.filter((e) => e.kind === 'effect');
        // Every sound the game played reached the page, but for the title's first word sound,
        // asked for while its file was still on its way; those before the first touch (the
        // title's) were let go, as audio starts with that touch; every later one was started.
        const asked = state.events.filter((e) => e.kind === 'asked' || e.kind === 'unlock');
        const reached = asked.filter((e) => e.path).map((e) => e.path);
        assert.deepEqual(reached, sounds.slice(sounds.length - reached.length));
        assert.ok(sounds.slice(0, sounds.length - reached.length).every((p) => p === 'music/text.mp3'),
                  `only the title's word sound may be asked for before it is in: ${sounds}`);
        const unlock = asked.findIndex((e) => e.kind === 'unlock');
        assert.ok(unlock >= 0, 'the first touch started audio');
        assert.deepEqual(asked.map((e) => e.dropped), asked.map((e, i) => e.kind === 'unlock' ? undefined : i < unlock));
        assert.deepEqual(effects.map((e) => e.path).sort(),
                         asked.slice(unlock + 1).map((e) => e.path).sort());
        assert.ok(effects.every((e) => e.rate === 1 && e.pan === 0 && e.gain === 1));
        assert.deepEqual(state.events.filter((e) => e.kind === 'vibrate').map((e) => e.ms), [1000, 1000]);
        assert.deepEqual(state.events.filter((e) => e.kind === 'host').map((e) => e.method),
                         ['hideAd', 'showAd']);
        assert.equal(state.adVisible, true);

        // Pictures: during play the banner strip is gone; at game over it is back under the
        // dimmed game with the game-over picture.
        const dpr = 2.625;
        const px = async (png, x, y) => png.pixel(...Object.values(await g.toPage(x, y)).map((v) => Math.floor(v * dpr)));
        assert.notDeepEqual((await px(playShot, 100, 40)).slice(0, 3), [32, 32, 40]);
        assert.deepEqual((await px(overShot, 100, 40)).slice(0, 3), [32, 32, 40]);
        const mid = await px(overShot, 270, Math.floor(h / 2) + 150);
        const midPlay = await px(playShot, 270, Math.floor(h / 2) + 150);
        assert.notDeepEqual(mid, midPlay, 'the game-over picture covers the middle');

        // Home leads back to the choice screen.
        await g.tap(...(await untilButton(g, /^common\/home(_2)?\.png$/)).at);
        await g.until('the choice screen again', () => g.scenes().filter((s) => s === 'GameScene').length === 2);
        assert.deepEqual(g.errors, []);
      } finally {
        await ctx.closeAll();
      }
    });
  }
});
