// Every way the start can fail ends in a message on the page, in plain words: what failed
// and what to try. The console keeps the detail, and no bar is left standing.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { Game, NATIVE, phone, PAGE_DIR, serve } from './support.mjs';

const BAD_SCRIPT = 'wait 1\ntap 270 320\njump 3\n';

// What the command line says of a script it cannot play, without its program's name.
function commandLineSays(script) {
  const dir = mkdtempSync(join(tmpdir(), 'partygame-script-'));
  try {
    writeFileSync(join(dir, 'bad.txt'), script);
    const r = spawnSync(NATIVE, ['--headless', '--script', join(dir, 'bad.txt')], { encoding: 'utf8' });
    assert.equal(r.status, 2, r.stderr);
    return r.stderr.trim().replace(/^[^:]*: /, '');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const wasm = () => readFileSync(join(PAGE_DIR, 'partygame.wasm'));

// [what goes wrong, the server's files changed, the address, the words the page must say,
// the browser's options]
const CASES = [
  ['the program is missing', { '/partygame.wasm': null }, '', /partygame\.wasm did not arrive/],
  ['the program is cut short', { '/partygame.wasm': () => wasm().subarray(0, 40000) }, '',
   /partygame\.wasm arrived damaged or cut short/],
  ['the loader is missing', { '/partygame.js': null }, '', /partygame\.js did not arrive/],
  ['the list of files is missing', { '/files.json': null }, '', /list of files \(files\.json\) did not arrive/],
  ['the list of files is broken', { '/files.json': Buffer.from('{"densities": [1, 2], "files": [') }, '',
   /list of files \(files\.json\) arrived damaged/],
  ['the list of files is of another shape', { '/files.json': Buffer.from('{"files": {}}') }, '',
   /list of files \(files\.json\) arrived damaged/],
  ['the script is missing', {}, '?script=nothere.txt', /The script "nothere\.txt" could not be fetched/],
  ['the script is not named', {}, '?script=', /asks for a script \(\?script=\) but names none/],
  ['a line of the script is wrong', { '/bad.txt': Buffer.from(BAD_SCRIPT) }, '?script=bad.txt',
   () => new RegExp('The script "bad\\.txt" cannot be played: ' +
                    commandLineSays(BAD_SCRIPT).replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))],
  ['the browser has no WebGL', {}, '', /cannot draw the game: WebGL is turned off or not available/,
   { args: ['--disable-webgl'] }],
];

describe('a start that fails says so on the page', { concurrency: 2 }, () => {
  for (const [name, files, address, words, options] of CASES) {
    test(name, async () => {
      const ctx = await phone({ network: { pause: 50, tries: 2 }, ...options });
      // Each case is served from a server of its own, so that the cases can run together.
      const own = await serve(PAGE_DIR);
      for (const [path, body] of Object.entries(files)) own.overrides.set(path, typeof body === 'function' ? body() : body);
      try {
        const g = await Game.open(ctx, own.url + (address ? address + '&' : '?') + 'log=1');
        const failure = g.page.locator('#failure');
        await failure.waitFor({ state: 'visible', timeout: 20000 });
        const [what, tryThis] = await failure.locator('p').allTextContents();
        assert.match(what, typeof words === 'function' ? words() : words);
        assert.match(tryThis, /reload|try again|another browser|Check the script|Mend that line/i);
        // Past the moment a slow start shows its bar, no bar stands.
        await g.page.waitForFunction(() => partyPage.timing.slow);
        assert.equal(await g.page.locator('#progress').isVisible(), false, 'no bar');
        assert.ok(g.warnings.some((w) => w.startsWith('E/web: ' + what)), `the console has it: ${g.warnings}`);
        assert.deepEqual(g.scenes(), [], 'no game under the message');
      } finally {
        await own.close();
        await ctx.closeAll();
      }
    });
  }
});
