// The page server's memory under many clients, after `make web`:
//   node bench/web/server.mjs [--clients N] [--rounds R]
// The peak resident size (maxRSS) of a server of its own that answered N parallel requests
// for partygame.wasm, as the file itself and as each of its compressed copies, the median of
// R rounds (each a fresh server), beside the server idle.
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
const identity = rows[0].peak;
console.log(`${CLIENTS} parallel requests for partygame.wasm, median of ${ROUNDS} rounds`);
console.log('| Sent as | Bytes each | Idle (MB) | Peak RSS (MB) | Against the file itself | Rounds (MB) |');
console.log('|---|---|---|---|---|---|');
for (const r of rows) {
  console.log(`| ${r.encoding} | ${r.sent} | ${MB(r.idle)} | ${MB(r.peak)} | ${(r.peak / identity).toFixed(2)}x | ${r.peaks.map(MB).join(', ')} |`);
}
