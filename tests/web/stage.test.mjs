// The portrait stage: in a laptop's landscape window and on a phone held sideways the game
// keeps a phone's portrait shape, centred in a calm surround, and is played there to game
// over in all four games, by the mouse on the laptop and by touch on the phone. On a phone
// held upright the picture meets the canvas's edges exactly.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { PNG } from './png.mjs';
import { fromChoice, GAMES, HAZARDS, playToGameOver, toTheGame, untilButton } from './flow.mjs';
import { Game, phone, PAGE_DIR, serve, SURROUND } from './support.mjs';

let server;
before(async () => { server = await serve(PAGE_DIR); });
after(async () => { await server.close(); });

const SHOTS = process.env.PARTYGAME_SHOTS;  // where to keep the screenshots, if anywhere

const windows = {
  'a laptop window (1280 x 800, the mouse)': { viewport: { width: 1280, height: 800 }, dpr: 1, desktop: true, shot: 'web_desktop' },
  'a phone held sideways (915 x 412 at 2.625, touch)': { viewport: { width: 915, height: 412 }, dpr: 2.625, shot: 'web_sideways' },
};

describe('the portrait stage', { concurrency: true }, () => {
  for (const [what, profile] of Object.entries(windows)) {
    test(`${what}: all four games to game over on the portrait stage`, async () => {
      const ctx = await phone(profile);
      try {
        const g = await Game.open(ctx, server.url + '?log=1');
        await g.untilScene('HelloWorld');
        const { design, canvas } = await g.geometry();
        assert.deepEqual(design, { w: 540, h: 960 }, 'the design of a 9:16 stage');
        await g.wait(3);
        const png = PNG.read(await g.page.screenshot());
        if (SHOTS) { mkdirSync(SHOTS, { recursive: true }); await g.page.screenshot({ path: join(SHOTS, `${profile.shot}_title.png`) }); }
        // The stage is the height of the window and 9/16 of it wide, in the middle.
        const stageW = Math.round(canvas.h * 9 / 16), left = Math.floor((canvas.w - stageW) / 2);
        const mid = Math.floor(png.height / 2);
        assert.deepEqual(png.pixel(left - 3, mid), SURROUND, 'the surround left of the stage');
        assert.deepEqual(png.pixel(left + stageW + 3, mid), SURROUND, 'and right of it');
        const sky = png.pixel(left + 3, 30);
        assert.ok(sky[2] > 200 && sky[0] < 160, `the title's sky at the stage's top left is ${sky}`);
        const hint = await g.page.locator('#turn').isVisible();
        assert.equal(hint, !profile.desktop, 'the hint to turn the phone shows on the phone alone');

        // A press on the surround touches nothing: not even where Start would be, were the
        // stage's place in the window left out of the mapping. The page has had the press
        // and the engine frames enough to answer it.
        const start = await g.toPage(...(await untilButton(g, /^main\/start_\d\.png$/)).at);
        const x = start.x - left / profile.dpr;
        await g.page.evaluate(() => {
          window.pressesEnded = 0;
          for (const type of ['touchend', 'mouseup']) {
            document.addEventListener(type, () => window.pressesEnded++, { capture: true });
          }
        });
        if (profile.desktop) await g.page.mouse.click(x, start.y);
        else await g.page.touchscreen.tap(x, start.y);
        await g.page.waitForFunction(() => window.pressesEnded > 0);
        await g.frames(10);
        assert.deepEqual(g.scenes(), ['HelloWorld'], 'the surround is no button');

        let first = true;
        for (const name of Object.keys(GAMES)) {
          if (first) await toTheGame(g, GAMES[name].card); else await fromChoice(g, GAMES[name].card);
          first = false;
          const ended = await playToGameOver(g, name, { atGameOver: SHOTS &&
              (() => g.page.screenshot({ path: join(SHOTS, `${profile.shot}_${name}_gameover.png`) })) });
          assert.equal(ended.fields.hazardsFound, HAZARDS, `${name}: ${JSON.stringify(ended.fields)}`);
          assert.equal(Number(ended.fields.playState), 0, `${name} is over`);
        }
        assert.equal(g.of('vibrate').length, 4 * HAZARDS);
        assert.deepEqual(g.errors, []);
      } finally {
        await ctx.closeAll();
      }
    });
  }

  test('upright, the picture meets the canvas at its edges', async () => {
    // 412 x 914 at 2.625: a 1082 x 2399 canvas whose design (540 x 1198, its height rounded
    // up) would fall 0.6 pixels short of the canvas's width.
    const ctx = await phone({ viewport: { width: 412, height: 914 }, dpr: 2.625 });
    try {
      const g = await Game.open(ctx, server.url + '?log=1');
      await g.untilScene('HelloWorld');
      await g.wait(2.5);
      const png = PNG.read(await g.page.screenshot());
      for (const y of [100, 1000, 1600]) {
        for (const x of [0, png.width - 1]) {
          const p = png.pixel(x, y);
          assert.ok(p[0] + p[1] + p[2] > 3 * 60, `the art at (${x}, ${y}), not a dark line: ${p}`);
        }
      }
    } finally {
      await ctx.closeAll();
    }
  });

  test('the page\'s first guess of the pictures\' density is the engine\'s, on every screen', async () => {
    // Screens as a browser measures them, CSS pixels at a pixel ratio, made whole as the page
    // makes them: phones upright and sideways, tablets both ways, desktop windows, odd sizes.
    const css = [
      [320, 568], [360, 640], [360, 800], [375, 667], [390, 844], [393, 873], [412, 915],
      [414, 896], [430, 932], [768, 1024], [800, 1280], [810, 1080], [820, 1180], [834, 1194],
      [1024, 1366], [1280, 800], [1366, 768], [1440, 900], [1536, 864], [1920, 1080],
      [2560, 1440], [3840, 2160], [1024, 700], [1, 1], [7, 3000], [3000, 7], [600, 601],
    ];
    const screens = [];
    for (const [w, h] of css) {
      for (const dpr of [1, 1.25, 1.5, 1.75, 2, 2.25, 2.625, 3, 3.5]) {
        for (const [cw, ch] of [[w, h], [h, w]]) screens.push([Math.max(1, Math.round(cw * dpr)), Math.max(1, Math.round(ch * dpr))]);
      }
    }
    // And pixel by pixel where the density turns: stages 1.25 and 2.5 times the design wide,
    // upright and as the 9:16 stage of a window held sideways.
    for (const [w0, h0] of [[675, 1200], [1350, 2400]]) {
      for (let w = w0 - 4; w <= w0 + 4; w++) {
        for (let h = h0 - 4; h <= h0 + 4; h++) screens.push([w, h], [h, Math.round(w * 16 / 9)]);
      }
    }
    const ctx = await phone();
    try {
      const g = await Game.open(ctx, server.url + '?seed=1');
      await g.until('the game to start', () => g.page.evaluate(() => window.partyPage.started));
      const { densities } = JSON.parse(readFileSync(join(PAGE_DIR, 'files.json'), 'utf8'));
      const offered = densities.reduce((m, d) => m | (1 << (d - 1)), 0);
      const { guessed, engine } = await g.page.evaluate(([screens, offered]) => ({
        guessed: screens.map(([w, h]) => partyPage.densityGuess(w, h)),
        engine: screens.map(([w, h]) => Module._web_density_for(w, h, offered)),
      }), [screens, offered]);
      const differ = screens.map((s, i) => `${s.join('x')}: ${guessed[i]} guessed, ${engine[i]} wanted`)
          .filter((s, i) => guessed[i] !== engine[i]);
      assert.deepEqual(differ, []);
      // Both densities the page offers are among the answers: the table reaches either side.
      assert.deepEqual([...new Set(engine)].sort(), [1, 2]);
      assert.deepEqual(g.errors, []);
    } finally {
      await ctx.closeAll();
    }
  });
});
