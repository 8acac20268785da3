// The way through the game by touch that the play tests and the browser figures share: the
// title, the choice, the count panel, and where a finger finds each item of a game.
import { child, screenOf } from './support.mjs';

export const SAFE = 3, HAZARDS = 2, N = SAFE + HAZARDS;

// card on the choice screen; where the items are; the sounds of a safe and a bad find.
export const GAMES = {
  egg: { cls: 'EggScene', card: 0, items: 'placed', sounds: [['music/eggbreak.wav', HAZARDS]] },
  radish: { cls: 'RadishScene', card: 1, items: 'placed',
            sounds: [['music/right.wav', SAFE], ['music/wrong.wav', HAZARDS]] },
  dog: { cls: 'DogScene', card: 2, items: 'tags1',
         sounds: [['music/cat.mov', SAFE], ['music/dogbark.wav', HAZARDS]] },
  balloon: { cls: 'BalloonScene', card: 3, items: 'tags0',
             sounds: [['music/dart.wav', N], ['music/balloon.wav', SAFE], ['music/pop.wav', HAZARDS]] },
};

// Where a finger finds item i: the item's hit area (100 x 200 round its centre, a bone's box
// round its turned picture), at a point no later item covers.
export function areas(game, layer, n = N) {
  const f = layer.fields;
  const boxes = [];
  for (let i = 0; i < n; i++) {
    if (GAMES[game].items === 'placed') {
      const [x, y] = [f.placedX[i], f.placedY[i]];
      boxes.push([x - 50, y - 100, x + 50, y + 100]);
      continue;
    }
    const node = child(layer, (GAMES[game].items === 'tags1' ? 1 : 0) + i);
    const [x, y] = node.position;
    if (game !== 'dog') { boxes.push([x - 50, y - 100, x + 50, y + 100]); continue; }
    const w = node.rect[2] * node.scale[0], h = node.rect[3] * node.scale[1];
    const a = node.rotation * Math.PI / 180;
    const ex = (Math.abs(w * Math.cos(a)) + Math.abs(h * Math.sin(a))) / 2;
    const ey = (Math.abs(w * Math.sin(a)) + Math.abs(h * Math.cos(a))) / 2;
    boxes.push([x - ex, y - ey, x + ex, y + ey]);
  }
  return boxes;
}
// A finger lands only on the screen: a hit area may reach past its edge.
export function touchPoint(boxes, i, design) {
  const [x0, y0, x1, y1] = boxes[i];
  for (let fy = 1; fy < 20; fy++) {
    for (let fx = 1; fx < 20; fx++) {
      const x = x0 + (x1 - x0) * fx / 20, y = y0 + (y1 - y0) * fy / 20;
      if (x < 2 || y < 2 || x > design.w - 2 || y > design.h - 2) continue;
      if (boxes.slice(i + 1).every((b) => !(b[0] <= x && x <= b[2] && b[1] <= y && y <= b[3]))) {
        return [x, y];
      }
    }
  }
  throw new Error(`item ${i} is wholly covered`);
}

// A game from its Ready to game over: its items read from a dump, each touched where a
// finger finds it, the safe ones first, a moment after each. `first` is called once the items
// are known, before any touch (a test looks at the play there, or touches some itself, and
// returns how many of the items in order it has touched).
export async function playOut(g, game, first) {
  await g.wait(3.6);  // Ready and Start have passed: play is on
  const layer = screenOf(await g.dump());
  const order = layer.fields.drawOrder;
  const boxes = areas(game, layer);
  const { design } = await g.geometry();
  const safe = [...Array(N).keys()].filter((i) => order[i] <= SAFE);
  const hazards = [...Array(N).keys()].filter((i) => order[i] > SAFE);
  const items = safe.concat(hazards);
  const done = first ? await first({ layer, boxes, design, safe, hazards }) : 0;
  for (const i of items.slice(done)) {
    await g.tap(...touchPoint(boxes, i, design));
    await g.wait(0.8);
  }
  await g.wait(3.2);
  return { layer, ended: screenOf(await g.dump()), items };
}

// One game played out from its first screen until game over, then home, back to the choice
// screen. What the game's screen said at the end is returned; atGameOver, if given, is
// called while game over shows.
export async function playToGameOver(g, name, atGameOver) {
  await g.untilScene(GAMES[name].cls);
  const { ended } = await playOut(g, name);
  if (atGameOver) await atGameOver();
  const { design } = await g.geometry();
  const choices = g.scenes().filter((s) => s === 'GameScene').length;
  await g.tap(330, Math.floor(design.h / 2) - 130);  // home
  await g.until('the choice screen again', () => g.scenes().filter((s) => s === 'GameScene').length > choices);
  return ended;
}

// Title -> game choice -> a card -> panel: SAFE and HAZARDS -> OK, all by touch.
export async function toTheGame(g, card, safe = SAFE, hazards = HAZARDS) {
  const { h } = (await g.geometry()).design;
  await g.tap(270, Math.floor(h / 3));
  await g.untilScene('GameScene');
  await fromChoice(g, card, safe, hazards);
}

// From the choice screen as it appears (its fade still running) to a game's OK.
export async function fromChoice(g, card, safe = SAFE, hazards = HAZARDS) {
  const { h } = (await g.geometry()).design;
  const upper = Math.floor((h - 150) / 4) * 3 - 10, lower = Math.floor((h - 150) / 4) + 60;
  const cards = [[135 + 20, upper], [405 - 20, upper], [135 + 20, lower], [405 - 20, lower]];
  await g.wait(1.2);
  await g.tap(...cards[card]);
  await g.wait(1.2);
  const cy = Math.floor(h / 2);
  for (let i = 0; i < safe; i++) await g.tap(290, cy + 95);
  for (let i = 0; i < hazards; i++) await g.tap(290, cy - 65);
  await g.tap(210, cy - 140);
}

// The script that every browser engine plays beside headless with one seed: through the
// choice and the panel into the radish game (two safe radishes, one fish), a few pulls to
// game over, the background and back, a screenshot, home, and the back key on
// the choice screen, which ends the app.
export const PARITY_SCRIPT = `wait 3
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

// What only one platform says: the renderer's line (a window or a canvas has one), the
// screenshot's line, which each platform words for itself, and the one line of a browser
// without vibration (Firefox, WebKit).
export function platformOnly(line) {
  return line.type === 'log' && (line.tag === 'gles2' || /^screenshot /.test(line.text) ||
                                 (line.tag === 'web' && /^vibration not available/.test(line.text)));
}
// The lines both sides must print alike, as text.
export function sharedLines(lines) {
  return lines.filter((l) => !platformOnly(l)).map((l) => JSON.stringify(l));
}

