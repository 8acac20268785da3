// The portrait stage: in a laptop's landscape window and on a phone held sideways the game
// keeps a phone's portrait shape, centred in a calm surround, and is played there to game
// over in all four games, by the mouse on the laptop and by touch on the phone. On a phone
// held upright the picture meets the canvas's edges exactly.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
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
});
