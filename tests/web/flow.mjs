// The way through the game by touch that the play tests and the browser figures share: the
// title, the choice, the count panel, and where a finger finds each item of a game.
import { child, screenOf } from './support.mjs';

export const SAFE = 3, HAZARDS = 2, N = SAFE + HAZARDS;

// card on the choice screen; the tag of the first item's sprite; how long a touch keeps the
// field moving, after a safe and after a bad find (a radish rises for 1 s, a safe bone goes
// down with the cat within 1 s and a bad one spins for 1 s and flies off for another, a dart
// blocks touches for 0.7 s), with a margin for a frame's lateness; the sounds of a safe and a
// bad find.
export const GAMES = {
  egg: { cls: 'EggScene', card: 0, tag: 1, settle: [0.8, 0.8], sounds: [['music/eggbreak.wav', HAZARDS]] },
  radish: { cls: 'RadishScene', card: 1, tag: 2, settle: [1.2, 1.2],
            sounds: [['music/right.wav', SAFE], ['music/wrong.wav', HAZARDS]] },
  dog: { cls: 'DogScene', card: 2, tag: 1, settle: [1.2, 2.2],
         sounds: [['music/cat.mov', SAFE], ['music/dogbark.wav', HAZARDS]] },
  balloon: { cls: 'BalloonScene', card: 3, tag: 0, settle: [1.0, 1.0],
             sounds: [['music/dart.wav', N], ['music/balloon.wav', SAFE], ['music/pop.wav', HAZARDS]] },
};

// Where a finger finds item i: the item's hit area where its sprite stands now (100 x 200
// round its centre, a bone's box round its turned picture).
export function areas(game, layer, n = N) {
  const boxes = [];
  for (let i = 0; i < n; i++) {
    const node = child(layer, GAMES[game].tag + i);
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
// The back button's area, 70 x 70 round its place: a touch that begins there goes to it.
export function backArea(layer) {
  const button = layer.children.filter((c) => c.kind === 'menu').flatMap((m) => m.children)
      .find((b) => /common\/back(_2)?\.png$/.test(b.image || ''));
  const [x, y] = button.position;
  return [x - 35, y - 35, x + 35, y + 35];
}

// Where a finger touches item i so that the touch reveals it, by the games' rule as the
// tests' C++ reading of it states it (tools/oracle/TouchOracle.h): a point of item i's own, in
// its area on the screen, under no later item and off the back button; or, for an item with
// none, in every game but the dog's, a point where only revealed items lie over it (a touch
// through a revealed item reaches the hidden item next beneath, and only one with no point
// of its own). The area is cut at every edge of the other areas and the button; each cell
// between the cuts fits or not as a whole, and the middle of the roomiest cell that fits is
// taken, so that the finger's pixel stays inside it. A finger lands only on the screen: a
// hit area may reach past its edge.
export function touchPoint(boxes, i, design, { revealed = [], back, through = false } = {}) {
  const buttons = back ? [back] : [];
  const holds = (r, x, y) => r[0] <= x && x <= r[2] && r[1] <= y && y <= r[3];
  const above = (x, y) => boxes.flatMap((b, j) => (j > i && holds(b, x, y) ? [j] : []));
  const own = (x, y) => above(x, y).length === 0;
  const onlyRevealed = (x, y) => {
    const over = above(x, y);
    return over.length > 0 && over.every((j) => revealed.includes(j));
  };
  const at = findPoint(boxes, i, design, buttons, own) ||
             (through && findPoint(boxes, i, design, buttons, onlyRevealed));
  if (at) return at;
  throw new Error(`item ${i} is wholly covered: no touch reveals it now`);
}

// The middle of the roomiest cell of item i's area on the screen, off the buttons, where
// fits(x, y) holds; null when none does.
function findPoint(boxes, i, design, buttons, fits) {
  const [x0, y0, x1, y1] = [Math.max(boxes[i][0], 0), Math.max(boxes[i][1], 0),
                            Math.min(boxes[i][2], design.w), Math.min(boxes[i][3], design.h)];
  if (x0 > x1 || y0 > y1) return null;
  const others = boxes.concat(buttons);
  // (middle, room) along one axis; an area of no width is its one line.
  const cells = (lo, hi, k) => {
    const cuts = [...new Set([lo, hi, ...others.flatMap((r) => [r[k], r[k + 2]])
                                              .filter((e) => e > lo && e < hi)])].sort((a, b) => a - b);
    const out = cuts.slice(1).map((c, n) => [cuts[n] + (c - cuts[n]) / 2, c - cuts[n]]);
    return out.length ? out : [[cuts[0], 0]];
  };
  const onButton = (x, y) => buttons.some((b) => b[0] <= x && x <= b[2] && b[1] <= y && y <= b[3]);
  let best = null, room = -1;
  for (const [y, h] of cells(y0, y1, 1)) {
    for (const [x, w] of cells(x0, x1, 0)) {
      const r = Math.min(w, h);
      if (r <= room || onButton(x, y) || !fits(x, y)) continue;
      best = [x, y];
      room = r;
    }
  }
  return best;
}

// A game from its Ready to game over: its items read from a dump, the safe ones first, each
// touched where a finger finds it among the items as they stand once the touch before has
// settled (an item revealed earlier may have moved over it). `first` is called once the
// items are known, before any touch (a test looks at the play there, or touches some itself,
// and returns how many of the items in order it has touched); `each` after every touch.
export async function playOut(g, game, { first, each } = {}) {
  await g.wait(3.6);  // Ready and Start have passed: play is on
  const layer = screenOf(await g.dump());
  const order = layer.fields.drawOrder;
  const { design } = await g.geometry();
  const safe = [...Array(N).keys()].filter((i) => order[i] <= SAFE);
  const hazards = [...Array(N).keys()].filter((i) => order[i] > SAFE);
  const items = safe.concat(hazards);
  const settle = GAMES[game].settle;
  const done = first ? await first({ layer, boxes: areas(game, layer), design, safe, hazards }) : 0;
  if (done) await g.wait(settle[0]);
  for (const [k, i] of items.entries()) {
    if (k < done) continue;
    const now = screenOf(await g.dump());
    await g.tap(...touchPoint(areas(game, now), i, design,
                              { revealed: items.slice(0, k), back: backArea(now), through: game !== 'dog' }));
    await g.wait(settle[order[i] <= SAFE ? 0 : 1]);
    if (each) await each();
  }
  await g.wait(3.2);
  return { layer, ended: screenOf(await g.dump()), items };
}

// One game played out from its first screen until game over, then home, back to the choice
// screen. What the game's screen said at the end is returned; atGameOver, if given, is
// called while game over shows, and each after every touch of the play.
export async function playToGameOver(g, name, { atGameOver, each } = {}) {
  await g.untilScene(GAMES[name].cls);
  const { ended } = await playOut(g, name, { each });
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

