// One script and one seed give the same lines in the browser as headless: the page plays a
// script on fixed frames of 1/60 s from the address's options. Lines only a platform prints
// are set aside first, and the test says which they are.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Game, headless, phone, PAGE_DIR, serve } from './support.mjs';

// Through the choice and the panel into the radish game (two safe radishes, one fish), a
// few pulls to game over, the background and back, a screenshot, home, and the back key on
// the choice screen, which ends the app.
const SCRIPT = `wait 3
tap 270 320
wait 1.5
tap 385 596
wait 1.5
tap 290 575
tap 290 575
tap 290 415
tap 210 340
wait 3.6
dump
tap 230 745
wait 0.5
tap 125 340
wait 0.5
tap 455 185
tap 260 505
wait 0.3
background
wait 1
foreground
wait 0.5
shot game.png
dump
wait 3
tap 330 350
wait 1.5
dump
key back
wait 1
`;

// What only one platform says: the renderer's line (a window or a canvas has one) and the
// screenshot's line, which each platform words for itself.
function platformOnly(line) {
  return line.type === 'log' && (line.tag === 'gles2' || /^screenshot /.test(line.text));
}

let server;
before(async () => {
  server = await serve(PAGE_DIR);
  server.overrides.set('/parity.txt', Buffer.from(SCRIPT));
});
after(async () => { await server.close(); });

test('a script and a seed print the same lines in the browser as headless', async () => {
  const reference = headless(SCRIPT, ['--seed', '7', '--screen', '1080x1920']);
  const ctx = await phone();
  try {
    const g = await Game.open(ctx, server.url + '?seed=7&screen=1080x1920&script=parity.txt&log=1');
    await g.until('the script to end', async () => (await g.pageState()).done, 120000);
    const state = await g.pageState();
    assert.deepEqual(state.done, { ended: true }, 'the script ended with the app');

    const browserOnly = g.lines.filter(platformOnly);
    const headlessOnly = reference.filter(platformOnly);
    // Each side said its own words about the renderer and the screenshot.
    assert.deepEqual(browserOnly.map((l) => [l.tag, l.text.split(':')[0]]),
                     [['gles2', 'renderer'], ['web', 'screenshot game.png']]);
    assert.deepEqual(headlessOnly.map((l) => [l.tag, l.text.split(':')[0]]),
                     [['headless', 'screenshot game.png']]);
    const shared = (lines) => lines.filter((l) => !platformOnly(l)).map((l) => JSON.stringify(l));
    assert.deepEqual(shared(g.lines), shared(reference));
    // The run got somewhere: the radish game, its pulls, the choice screen and the end.
    const types = reference.map((l) => l.type);
    assert.ok(types.includes('dump') && types.includes('sound') && types.at(-1) === 'end', types.join());
  } finally {
    await ctx.closeAll();
  }
});
