// The page as an installed app: Chromium finds it installable (a manifest with the game's
// name, icons, portrait and full screen, a service worker in charge), and after a first visit
// a second one plays with the server gone.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { GAMES, toTheGame } from './flow.mjs';
import { Game, phone, PAGE_DIR, serve } from './support.mjs';

let server;
before(async () => { server = await serve(PAGE_DIR); });
after(async () => { await server.close(); });

test('installable, and a second visit plays the title and a game with the network off', async () => {
  const ctx = await phone();
  try {
    const first = await Game.open(ctx, server.url + '?log=1');
    await first.untilScene('HelloWorld');
    // The offline copy is made once every file is in.
    await first.until('the service worker in charge', () => first.page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.active && r.active.state === 'activated' && navigator.serviceWorker.controller);
    }), 30000);

    const cdp = await ctx.newCDPSession(first.page);
    const { url, errors, data } = await cdp.send('Page.getAppManifest');
    assert.ok(url.endsWith('/manifest.webmanifest'), url);
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    assert.equal(manifest.name, 'Party Game');
    assert.equal(manifest.orientation, 'portrait');
    assert.ok(['fullscreen', 'standalone'].includes(manifest.display));
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
    assert.deepEqual(manifest.icons.map((i) => i.sizes).sort(), ['192x192', '512x512', '512x512']);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'Chromium sees the page as installable');
    // Every icon is a picture the server has.
    for (const icon of manifest.icons) {
      const r = await first.page.evaluate((src) => fetch(src).then((x) => [x.status, x.headers.get('content-type')]), icon.src);
      assert.deepEqual(r, [200, 'image/png'], icon.src);
    }
    await cdp.detach();

    // The server is gone; a new visit (options in the address too) comes from the copy.
    server.down = true;
    const seen = server.requests.length;
    const again = new Game(first.page);
    await first.page.reload();
    await again.untilScene('HelloWorld');
    // The picture decoder is part of the copy: the title's pictures came from it (the
    // atlas's pictures are taken when it is first drawn).
    await again.page.waitForFunction(() => partyPage.timing.firstFrame);
    const decoded = await again.page.evaluate(() => partyPage.decoded);
    assert.ok(decoded.given >= 5 && decoded.byEngine === 0, JSON.stringify(decoded));
    await toTheGame(again, GAMES.radish.card, 0, 0);  // OK with no items: the game still runs
    await again.untilScene('RadishScene');
    await again.wait(1);
    const dump = await again.dump();
    assert.equal(dump.scene.children.find((c) => c.class).class, 'RadishScene');
    assert.deepEqual(again.of('log').filter((l) => l.priority >= 6), [], 'no picture or sound went missing');
    assert.ok(await again.page.evaluate(() => !!navigator.serviceWorker.controller), 'the offline copy served the visit');
    // Every file the page and the game asked for came from the copy: nothing reached the
    // server but, at most, the worker's own look for a newer version of itself.
    const asked = server.requests.slice(seen).map((r) => r.path).filter((p) => p !== '/sw.js');
    assert.deepEqual(asked, [], 'nothing of the game went to the network');
    assert.deepEqual(again.errors, []);
  } finally {
    server.down = false;
    await ctx.closeAll();
  }
});
