// The way through the game by touch that the play tests and the browser figures share: the
// title, the choice, the count panel, and where a finger finds each item of a game. Every
// button is touched where the dump shows it, once nothing moves it; every touch is followed
// by a wait on the dump for what it does.
import { buttonsOf, child, moving, screenOf } from './support.mjs';

export const SAFE = 3, HAZARDS = 2, N = SAFE + HAZARDS;

// card on the choice screen and its picture; the tag of the first item's sprite; the field
// that lists the items revealed; the sounds of a safe and a bad find.
export const GAMES = {
  egg: { cls: 'EggScene', card: 0, tag: 1, revealed: 'openedEggs', sounds: [['music/eggbreak.wav', HAZARDS]] },
  radish: { cls: 'RadishScene', card: 1, tag: 2, revealed: 'pulledRadishes',
            sounds: [['music/right.wav', SAFE], ['music/wrong.wav', HAZARDS]] },
  dog: { cls: 'DogScene', card: 2, tag: 1, revealed: 'takenBones',
         sounds: [['music/cat.mov', SAFE], ['music/dogbark.wav', HAZARDS]] },
  balloon: { cls: 'BalloonScene', card: 3, tag: 0, revealed: 'poppedBalloons',
             sounds: [['music/dart.wav', N], ['music/balloon.wav', SAFE], ['music/pop.wav', HAZARDS]] },
};
const CARDS = [/^game\/egg_\d\.png$/, /^game\/radish_\d\.png$/, /^game\/dog_\d\.png$/, /^game\/balloon_\d\.png$/];

// A fresh dump each time until `ready` holds for it; that dump. A wait that times out says
// what `explain` makes of the last dump.
export async function untilDump(g, what, ready, explain = () => '') {
  let last;
  try {
    await g.until(what, async () => ready(last = await g.dump()));
  } catch (e) {
    e.message = `${explain(last)}\n${e.message}`;
    throw e;
  }
  return last;
}

// The buttons showing a picture, once there are `count` of them, enabled, and nothing moves
// them (a panel that grows, a menu that fades in): where they stand, the highest first.
export async function untilButtons(g, picture, count = 1) {
  const { design } = await g.geometry();
  let found;
  await untilDump(g, `${count} still button(s) ${picture}`, (d) => {
    found = buttonsOf(d, design, picture);
    return found.length >= count && found.every((b) => b.node.enabled && !moving(b.node, b.parents));
  });
  return found;
}
export const untilButton = async (g, picture) => (await untilButtons(g, picture))[0];

// The screen's fade has ended, from which it takes input (the engine's debug line).
export function untilInput(g, screen) {
  const fades = () => g.of('scene').filter((l) => l.screen === screen && l.transition === 'fade').length;
  const ended = () => g.warnings.filter((w) => w.endsWith(`fade into ${screen} ended`)).length;
  return g.until(`input on ${screen}`, () => fades() > 0 && ended() >= fades());
}

// The play at rest: no action on the scene, its screen layer (the shake), an item or what a
// touch put up (the cat, a burst, the game over); the skies, the dog's head and the dart,
// which have tags of their own, may move on. `more` holds for the screen layer too. The dump.
export function atRest(g, game, what = 'the play at rest', more = () => true) {
  return untilDump(g, what, (d) => {
    const layer = screenOf(d);
    const first = GAMES[game].tag, count = layer.fields.safeCount + layer.fields.hazardCount;
    const ours = (c) => c.tag === undefined || (c.tag >= first && c.tag < first + count);
    return !d.scene.actions && !layer.actions && layer.children.every((c) => !c.actions || !ours(c)) &&
           more(layer);
  }, (d) => {
    const layer = screenOf(d);
    const busy = [d.scene, layer, ...layer.children].filter((c) => c.actions)
        .map((c) => `${c.kind} ${c.tag ?? ''} ${c.texture ?? c.class ?? ''}: ${c.actions}`);
    return `${GAMES[game].revealed} ${JSON.stringify(layer.fields[GAMES[game].revealed])}, ` +
           `playState ${layer.fields.playState}; moving: ${busy.join(', ')}`;
  });
}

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
// The back button's area, where the dump shows it: a touch that begins there goes to it.
export function backArea(dump, design) {
  return buttonsOf(dump, design, /^common\/back(_2)?\.png$/)[0].box;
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
  const { design } = await g.geometry();
  // Ready and Start have passed: play is on.
  const layer = screenOf(await untilDump(g, 'play on', (d) => Number(screenOf(d).fields.playState) === 1));
  const order = layer.fields.drawOrder;
  const safe = [...Array(N).keys()].filter((i) => order[i] <= SAFE);
  const hazards = [...Array(N).keys()].filter((i) => order[i] > SAFE);
  const items = safe.concat(hazards);
  const revealed = (l) => l.fields[GAMES[game].revealed].length;
  const done = first ? await first({ layer, boxes: areas(game, layer), design, safe, hazards }) : 0;
  let now = await atRest(g, game, `${done} touched`, (l) => revealed(l) >= done);
  for (const [k, i] of items.entries()) {
    if (k < done) continue;
    await g.tap(...touchPoint(areas(game, screenOf(now)), i, design,
                              { revealed: items.slice(0, k), back: backArea(now, design),
                                through: game !== 'dog' }));
    now = await atRest(g, game, `item ${i} revealed and still`, (l) => revealed(l) > k);
    if (each) await each();
  }
  // Game over, its buttons up.
  await untilButton(g, /^common\/home(_2)?\.png$/);
  return { layer, ended: screenOf(await atRest(g, game, 'game over at rest')), items };
}

// One game played out from its first screen until game over, then home, back to the choice
// screen. What the game's screen said at the end is returned; atGameOver, if given, is
// called while game over shows, and each after every touch of the play.
export async function playToGameOver(g, name, { atGameOver, each } = {}) {
  await g.untilScene(GAMES[name].cls);
  const { ended } = await playOut(g, name, { each });
  if (atGameOver) await atGameOver();
  const choices = g.scenes().filter((s) => s === 'GameScene').length;
  await g.tap(...(await untilButton(g, /^common\/home(_2)?\.png$/)).at);
  await g.until('the choice screen again', () => g.scenes().filter((s) => s === 'GameScene').length > choices);
  return ended;
}

// Title -> game choice -> a card -> panel: SAFE and HAZARDS -> OK, all by touch.
export async function toTheGame(g, card, safe = SAFE, hazards = HAZARDS) {
  await g.tap(...(await untilButton(g, /^main\/start_\d\.png$/)).at);
  await g.untilScene('GameScene');
  await fromChoice(g, card, safe, hazards);
}

// From the choice screen as it appears (its fade still running) to a game's OK: each button
// touched where it stands once the screen takes input and the panel has grown.
export async function fromChoice(g, card, safe = SAFE, hazards = HAZARDS) {
  await untilInput(g, 'GameScene');
  await g.tap(...(await untilButton(g, CARDS[card])).at);
  // The two plus buttons: the safe count's row above the hazards'.
  const [safePlus, hazardPlus] = await untilButtons(g, /^number\/plus(_2)?\.png$/, 2);
  for (let i = 0; i < safe; i++) await g.tap(...safePlus.at);
  for (let i = 0; i < hazards; i++) await g.tap(...hazardPlus.at);
  await g.tap(...(await untilButton(g, /^number\/ok(_\d)?\.png$/)).at);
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

