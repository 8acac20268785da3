// The page server's memory under many clients, after `make web`:
//   node bench/web/server.mjs [--clients N] [--rounds R] [--stalled M]
// The peak resident size (maxRSS) of a server of its own that answered N parallel requests
// for partygame.wasm, as the file itself and as each of its compressed copies, the median of
// R rounds (each a fresh server), beside the server idle; and the peak while M clients
// (--stalled M) hold answers they stopped reading.
import { PAGE_DIR } from '../../tests/web/support.mjs';
import { peakRss } from '../../tests/web/load.mjs';

const arg = (name, dflt) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : dflt;
};
const CLIENTS = arg('--clients', 200), ROUNDS = arg('--rounds', 3);
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const MB = (kb) => (kb / 1024).toFixed(1);

const rows = [];
for (const encoding of ['', 'gzip', 'br']) {
  const peaks = [], idles = [];
  let sent = 0;
  for (let r = 0; r < ROUNDS; r++) {
    const { peakKB, idleKB, answers } = await peakRss(PAGE_DIR, '/partygame.wasm', { encoding, clients: CLIENTS });
    if (!answers.every((a) => a.status === 200 && a.encoding === (encoding || undefined))) {
      throw new Error(`${encoding || 'identity'}: not every answer was a 200 in that encoding`);
    }
    peaks.push(peakKB);
    idles.push(idleKB);
    sent = answers[0].bytes;
  }
  rows.push({ encoding: encoding || 'identity', idle: median(idles), peak: median(peaks), sent, peaks });
}
// Clients that stop reading once the answer has begun: what the server holds for them (each
// is let go after LIMITS.idleTimeout with nothing moving).
const STALLED = arg('--stalled', 300);
const stalled = [];
for (let r = 0; r < ROUNDS; r++) {
  const { peakKB, answers } = await peakRss(PAGE_DIR, '/partygame.wasm', { encoding: 'br', clients: STALLED, stall: true });
  if (!answers.every((a) => a.status === 200)) throw new Error('stalled: not every answer was a 200');
  stalled.push(peakKB);
}
const identity = rows[0].peak;
console.log(`${CLIENTS} parallel requests for partygame.wasm, median of ${ROUNDS} rounds`);
console.log('| Sent as | Bytes each | Idle (MB) | Peak RSS (MB) | Against the file itself | Rounds (MB) |');
console.log('|---|---|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.encoding} | ${r.sent} | ${MB(r.idle)} | ${MB(r.peak)} | ${(r.peak / identity).toFixed(2)}x | ${r.peaks.map(MB).join(', ')} |`);
}
console.log(`${STALLED} clients that stop reading a br answer once it has begun: peak ${MB(median(stalled))} MB (${stalled.map(MB).join(', ')})`);
