// The README's browser pictures: the page in Chromium's phone profile (the tests' Pixel-class
// profile), the title and a radish game, taken at CSS size; and the title in a laptop's
// 1280 x 800 window, where the game stands on its portrait stage.
//   node tests/web/screenshots.mjs [OUT_DIR]   (after `make web`; default docs/screenshots)
import { join, resolve } from 'node:path';
import { GAMES, toTheGame } from './flow.mjs';
import { Game, phone, PAGE_DIR, serve } from './support.mjs';

const out = resolve(process.argv[2] || join(import.meta.dirname, '../../docs/screenshots'));
const server = await serve(PAGE_DIR);
const ctx = await phone();
try {
  const g = await Game.open(ctx, server.url + '?log=1&seed=4');
  await g.untilScene('HelloWorld');
  await g.wait(3);
  await g.page.screenshot({ path: join(out, 'web_phone_title.png'), scale: 'css' });
  await toTheGame(g, GAMES.radish.card, 6, 2);
  await g.untilScene('RadishScene');
  await g.wait(4.5);
  await g.page.screenshot({ path: join(out, 'web_phone_radish.png'), scale: 'css' });
} finally {
  await ctx.closeAll();
}
const laptop = await phone({ viewport: { width: 1280, height: 800 }, dpr: 1, desktop: true });
try {
  const g = await Game.open(laptop, server.url + '?log=1&seed=4');
  await g.untilScene('HelloWorld');
  await g.wait(3);
  await g.page.screenshot({ path: join(out, 'web_desktop_title.png') });
  console.log(`screenshots in ${out}`);
} finally {
  await laptop.closeAll();
  await server.close();
}
