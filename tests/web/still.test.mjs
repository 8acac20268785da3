// A still screen is neither drawn nor presented, and once nothing moves or is due the page
// asks for no frame at all: no WebGL call, no tick. What takes the canvas's picture away or
// changes it draws the frame again: a lost and restored context, the page shown again after
// being hidden, a new device pixel ratio.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { PNG } from './png.mjs';
import { displayFrames, Game, phone, PAGE_DIR, serve, setHidden } from './support.mjs';

let server;
before(async () => { server = await serve(PAGE_DIR); });
after(async () => { await server.close(); });

// Every WebGL call the page makes, counted before the game starts.
function countGlCalls() {
  window.glCalls = 0;
  const proto = WebGLRenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (typeof d.value !== 'function' || name === 'constructor') continue;
    const f = d.value;
    proto[name] = function(...args) { window.glCalls++; return f.apply(this, args); };
  }
}

test('a still title makes no WebGL call, and each loss or change of the canvas draws it again', async () => {
  const ctx = await phone();
  try {
    const page = await ctx.newPage();
    await page.addInitScript(countGlCalls);
    const g = new Game(page);
    await page.goto(server.url + '?log=1&seed=3');
    await g.untilScene('HelloWorld');
    const state = () => page.evaluate(() => ({
      presented: Module._web_frames(0), skipped: Module._web_frames(1), gl: window.glCalls,
      asleep: Module._web_asleep(),
    }));
    // The title's words have landed by now; from here on it is still.
    await g.wait(5);
    // Once the engine is quiet and has left out a couple of frames in a row, the page asks
    // for no frame at all: over the next thirty frames the browser shows, the engine presents
    // none, ticks none and makes no WebGL call.
    const still = async (what) => {
      await g.until(`${what}: the frames asleep`, async () => (await state()).asleep === 1);
      const a = await state();
      await displayFrames(page, 30);
      const b = await state();
      assert.equal(b.asleep, 1, `${what}: the frames sleep on`);
      assert.equal(b.presented, a.presented, `${what}: no frame presented at rest`);
      assert.equal(b.skipped, a.skipped, `${what}: no frame ticks while asleep`);
      assert.equal(b.gl, a.gl, `${what}: no WebGL call at rest`);
      return b;
    };
    const redrawn = async (what, cause) => {
      const a = await still(`before ${what}`);
      await cause();
      await g.until(`a frame drawn after ${what}`, async () => (await state()).presented > a.presented);
      await still(`after ${what}`);
    };
    const centre = async () => {
      const png = PNG.read(await page.screenshot());
      return png.pixel(Math.floor(png.width / 2), Math.floor(png.height / 2));
    };
    const shown = await centre();

    await redrawn('a lost and restored context', async () => {
      // Given back once the page has heard that it was lost.
      await page.evaluate(() => new Promise((lost) => {
        const canvas = document.getElementById('canvas');
        canvas.addEventListener('webglcontextlost', () => lost(), { once: true });
        const ext = canvas.getContext('webgl').getExtension('WEBGL_lose_context');
        window.loseContext = ext;
        ext.loseContext();
      }));
      await page.evaluate(() => window.loseContext.restoreContext());
    });
    assert.deepEqual(await centre(), shown, 'the title is drawn again after the context came back');

    await redrawn('the page shown again', async () => {
      await setHidden(page, true);
      await displayFrames(page, 10);
      await setHidden(page, false);
    });

    await redrawn('a new pixel ratio', async () => {
      const cdp = await ctx.newCDPSession(page);
      // A browser tells a page of a new ratio by events (the window's resize on a zoom, the
      // ratio's media query changing): DevTools' emulation of the ratio alone sends none, so
      // the window is made a pixel narrower with it, as a zoom would.
      await cdp.send('Emulation.setDeviceMetricsOverride',
                     { width: 411, height: 915, deviceScaleFactor: 2, mobile: true });
    });
    assert.deepEqual(g.errors, []);
  } finally {
    await ctx.closeAll();
  }
});
