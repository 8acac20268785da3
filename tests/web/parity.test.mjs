// One script and one seed give the same lines in the browser as headless: the page plays a
// script on fixed frames of 1/60 s from the address's options. Lines only a platform prints
// are set aside first, and the test says which they are.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { PARITY_SCRIPT as SCRIPT, platformOnly, sharedLines } from './flow.mjs';
import { Game, headless, phone, PAGE_DIR, serve } from './support.mjs';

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
    assert.deepEqual(sharedLines(g.lines), sharedLines(reference));
    // The run got somewhere: the radish game, its pulls, the choice screen and the end.
    const types = reference.map((l) => l.type);
    assert.ok(types.includes('dump') && types.includes('sound') && types.at(-1) === 'end', types.join());
  } finally {
    await ctx.closeAll();
  }
});
