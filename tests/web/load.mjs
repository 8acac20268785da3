// The page server under many clients at once, in a process of its own so that its memory is
// its own: the peak resident size (maxRSS) of a server that answered `clients` parallel
// requests for one file, each asking for `encoding` (gzip, br, or none), or that holds them
// for clients that stopped reading.
import { spawn } from 'node:child_process';
import { request } from 'node:http';
import { dirname } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const HERE = dirname(fileURLToPath(import.meta.url));

// The server prints its port, then its peak resident size in KB each time it reads a line.
const SERVER = `
import { serve } from 'partygame-page-server';
const s = await serve(process.argv[1]);
process.stdout.write(s.port + '\\n');
process.stdin.on('data', () => process.stdout.write(process.resourceUsage().maxRSS + '\\n'));
process.stdin.on('end', () => s.close().then(() => process.exit(0)));
`;

// One request; with `stall`, the client stops reading once the answer's headers are in and
// resolves then, holding the rest (`socket` lets it go).
function get(port, path, encoding, stall) {
  return new Promise((done, fail) => {
    const headers = { host: `127.0.0.1:${port}`, ...(encoding ? { 'accept-encoding': encoding } : {}) };
    const r = request({ host: '127.0.0.1', port, path, headers, agent: false }, (res) => {
      const answer = { status: res.statusCode, encoding: res.headers['content-encoding'], bytes: 0, socket: res.socket };
      if (stall) {
        res.pause();
        res.on('error', () => {});
        done(answer);
        return;
      }
      res.on('data', (c) => { answer.bytes += c.length; });
      res.on('end', () => done(answer));
      res.on('error', fail);
    });
    r.on('error', fail);
    r.end();
  });
}

// Resolves to {peakKB, idleKB, answers}: the server's peak before and after the requests
// (with `stall`, while the stalled clients hold their answers).
export async function peakRss(dir, path, { encoding = '', clients = 200, stall = false } = {}) {
  const child = spawn(process.execPath, ['--input-type=module', '-e', SERVER, dir], {
    cwd: HERE, stdio: ['pipe', 'pipe', 'inherit'],
  });
  const exited = new Promise((ok) => child.once('exit', ok));
  let answers = [];
  try {
    const read = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
    const next = async () => (await read.next()).value;
    const port = Number(await next());
    child.stdin.write('\n');
    const idleKB = Number(await next());
    answers = await Promise.all(Array.from({ length: clients }, () => get(port, path, encoding, stall)));
    if (stall) await new Promise((r) => setTimeout(r, 1000));  // what the server sends meanwhile
    child.stdin.write('\n');
    const peakKB = Number(await next());
    return { peakKB, idleKB, answers };
  } finally {
    for (const a of answers) a.socket.destroy();
    child.stdin.end();
    const timer = setTimeout(() => child.kill(), 5000);
    await exited;
    clearTimeout(timer);
  }
}
