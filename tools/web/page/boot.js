// The page around the game: fetches the files (the title's first, the rest behind them),
// starts the game with the options of the page's address, and stands in for what a phone's
// app gives the game: the host of the advert banner, the back key through the history, the
// end of the app.
//
// Address options: seed=N, screen=WxH, script=FILE (served beside the page), log=1 (the
// JSON Lines events and the engine's debug lines on the console), draw=all (every frame
// drawn, even a still screen's: the reference the benchmarks measure against).
'use strict';
(function() {
  const params = new URLSearchParams(location.search);
  const scriptFile = params.get('script');
  const scripted = params.has('script');
  const logging = params.get('log') === '1';
  const progress = document.getElementById('progress');
  const again = document.getElementById('again');
  const canvas = document.getElementById('canvas');

  // What happened, for whoever watches the page (the browser tests).
  const page = {
    adVisible: true,  // the app shows its banner from start-up
    events: [],
    started: false,
    ended: false,
    done: null,
    audioContext: null,
    filesLeft: 0,
    density: 0,  // of the pictures fetched, as the engine chose it
    densityGuess: null,  // (w, h) -> the density asked for first, once files.json is in
    timing: {},  // performance.now() at each step of the start
    // The app's Java methods the page stands in for, as the game's description names them
    // (files.json's java: class, name, signature, and what the page does), numbered from 1.
    javaMethods: [],
    hostMethod(classPath, name, signature) {
      return 1 + page.javaMethods.findIndex((m) => m.class === classPath && m.name === name && m.signature === signature);
    },
    hostCall(method) {
      const m = page.javaMethods[method - 1];
      if (!m || !Object.hasOwn(HOST_DOES, m.does)) return false;
      HOST_DOES[m.does]();
      record({kind: 'host', method: m.name});
      return true;
    },
    onAudio(e) { record(e); },
    onVibrate(ms) { record({kind: 'vibrate', ms: ms}); },
    showWaiting(waiting) { waitingForFiles = waiting; showProgress(); },
    appEnded() { page.ended = true; leave(); },
    scriptDone(ended) { page.done = {ended: ended}; },
    startFailed(kind, detail) { failedInGame(kind, detail); },
    failed: null,  // {what, detail}: the start that failed, as the page says it
    // The console's lines (only with log=1) and the page's uncaught errors, kept for a driver
    // that cannot read the console (classic WebDriver), which takes them as it goes; a page
    // that nobody asks keeps only the last few thousand.
    lines: [],
    errors: [],
    takeLines() { return {lines: page.lines.splice(0), errors: page.errors.splice(0)}; },
  };
  function keep(list, text) {
    list.push(text);
    if (list.length > 4096) list.shift();
  }
  // The latest events only: a page played for hours must not grow with every sound.
  function record(e) {
    if (page.events.length >= 4096) page.events.splice(0, 1024);
    page.events.push(e);
  }
  window.partyPage = page;
  const HOST_DOES = {
    showBanner() { page.adVisible = true; },
    hideBanner() { page.adVisible = false; },
  };

  // ---- The platform log -----------------------------------------------------------------
  // The engine's lines ("D/tag: text"): its debug and info lines are for a developer, who
  // asks for them with log=1; warnings, errors and the runtime's own words always reach the
  // console.
  function platformLog(text) {
    if (logging) keep(page.lines, text);
    const level = text[1] === '/' ? text[0] : '';
    if (level === 'E' || level === 'F') console.error(text);
    else if (level === 'W' || level === '') console.warn(text);
    else if (logging) console.info(text);
  }
  window.addEventListener('error', (e) => keep(page.errors, String(e.message)));
  window.addEventListener('unhandledrejection', (e) => keep(page.errors, String(e.reason)));

  // ---- When the game cannot start -------------------------------------------------------
  // Whatever stops the start is said on the page in plain words, what failed and what to
  // try, and the bar goes; the console keeps the detail. The first failure is the one shown:
  // what follows from it is only logged. A file that did not come over the network is not
  // the end of the start: the page says so with a button that tries again (net.lost).
  const RELOAD = 'Check the connection, then reload the page.';
  const RELOAD_AGAIN = 'Reload the page. If this keeps happening, the copy of the game on this site is broken.';
  const SCRIPT_NAME = 'Check the script\'s name in the address (?script=FILE); the file is served beside the page.';
  const OTHER_BROWSER = 'Reload the page, or open the game in another browser.';
  const GAME_DAMAGED = (part) => 'The game could not be loaded: its ' + part + ' arrived damaged or cut short.';
  const GAME_STOPPED = 'The game stopped with an error.';
  const LOST = 'The connection was lost while the game was loading.';
  const LOST_TRY = 'Check that this device is online, then try again.';
  const NOT_THERE = (part) => 'The game could not be loaded: its ' + part + ' did not arrive (this site does not have it).';
  const NOT_THERE_TRY = 'Try again in a while. If this keeps happening, the copy of the game on this site is broken.';

  const box = document.getElementById('failure');
  const [boxWhat, boxTry] = box.querySelectorAll('p');
  const retry = document.getElementById('retry');
  function say(what, tryThis, button) {
    boxWhat.textContent = what;
    boxTry.textContent = tryThis;
    retry.hidden = !button;
    box.style.display = 'flex';
  }

  function fail(what, tryThis, detail) {
    if (page.failed) return;
    console.error('E/web: ' + what + (detail ? ' (' + detail + ')' : ''));
    page.failed = {what: what, detail: detail ? String(detail) : ''};
    say(what, tryThis, false);
    showProgress();
  }
  // What the game itself reports: its script cannot be played, or the browser cannot draw.
  function failedInGame(kind, detail) {
    if (kind === 'script') {
      fail('The script "' + scriptFile + '" cannot be played: ' + detail + '.', 'Mend that line, then reload the page.', detail);
    } else if (kind === 'webgl') {
      fail('This browser cannot draw the game: WebGL is turned off or not available.',
           'Turn on hardware acceleration in the browser\'s settings, or open the game in another browser.', detail);
    } else {
      fail('The game could not start.', OTHER_BROWSER, detail);
    }
  }
  // The runtime stops for good: its program does not compile, or the game failed while
  // running.
  function aborted(what) {
    const text = String(what);
    if (/CompileError|LinkError/.test(text)) fail(GAME_DAMAGED('file partygame.wasm'), RELOAD_AGAIN, text);
    else fail(GAME_STOPPED, RELOAD, text);
  }

  // ---- The network -----------------------------------------------------------------------
  // Every file is fetched with a deadline: it is given up when no byte of it has come for a
  // while (stall), or when it takes longer than its size needs on a slow phone's worst
  // network (firstByte + size / bytesPerSecond); then it is asked for again, a few times,
  // after a pause that doubles. A file that still has not come is said on the page: before
  // the game starts with a button that tries again; once it plays, once, in a line over the
  // game, and the file is asked for again whenever the connection comes back. A test may set
  // window.partyNetwork before this script runs to shorten the times.
  const NET = Object.assign({
    stall: 15000,          // ms without a byte
    firstByte: 10000,      // ms the answer may take to begin
    bytesPerSecond: 2000,  // a slow phone's share of a crowded network
    tries: 4,
    pause: 1000,           // before the second try
    again: 20000,          // between rounds of a file that could not come, while playing
    parallel: 4,           // pictures and sounds fetched at once, so none waits in the browser's queue
    wordsAfter: 3000,      // the bar says in words how far it is after this long
    quietAfter: 2000,      // no byte for this long: "waiting for the network"
    decodeWait: 3000,      // the longest a picture counts as coming while it is decoded
  }, window.partyNetwork || {});

  class Missing extends Error {}   // the server answered, without the file
  class Stalled extends Error {}   // the file stopped coming
  class Damaged extends Error {}   // the file came and cannot be used: asking again would not help
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  const net = {
    lastByte: 0,       // performance.now() of the last byte from the network
    started: performance.now(),
    waitingRetry: null,  // {promise, resolve}: the player's "Try again", or the connection back
    lost: null,          // what the page says now of a file that did not come, before the start
    down: null,          // the error of a file that could not come while playing, until the next round
    told: false,         // the line over the game said once
  };
  page.net = net;

  // One try: `use` is given the body as a stream that counts the file's bytes as they come.
  async function tryOnce(item, use) {
    // The first try at a file the page's first act asked for is that answer.
    const early = ASKED[item.url];
    delete ASKED[item.url];
    const control = early ? early.control : new AbortController();
    const begun = early ? early.begun : performance.now();
    let last = begun, why = '';
    const limit = NET.firstByte + item.size * 1000 / NET.bytesPerSecond;
    const watch = setInterval(() => {
      const now = performance.now();
      if (now - last > NET.stall) why = 'stalled: no byte for ' + Math.round((now - last) / 1000) + ' s';
      else if (now - begun > limit) why = 'too slow: not in after ' + Math.round((now - begun) / 1000) + ' s';
      if (why) control.abort();
    }, Math.min(250, NET.stall / 4));
    try {
      const r = await (early ? early.response : fetch(item.url, {signal: control.signal, credentials: 'same-origin'}));
      if (!r.ok) throw new Missing('answered HTTP ' + r.status);
      last = performance.now();
      const counted = r.body.pipeThrough(new TransformStream({
        transform(chunk, out) {
          last = net.lastByte = performance.now();
          item.got += chunk.byteLength;
          moved();
          out.enqueue(chunk);
        },
      }));
      return await use(counted);
    } catch (e) {
      throw why ? new Stalled(why) : e;
    } finally {
      clearInterval(watch);
    }
  }

  // The file, however many tries it takes. Before the start, a file that does not come after
  // NET.tries is said on the page and waits for the player's "Try again"; once playing, it
  // is tried again every NET.again and whenever the browser is back online.
  async function reliably(item, use) {
    for (;;) {
      // Once one file could not come while playing, the others of that moment wait for the
      // next round rather than hold input through tries of their own.
      if (page.started && net.down) {
        await cannotArrive(item, net.down);
        continue;
      }
      let last;
      for (let i = 0; i < NET.tries; i++) {
        if (i) await sleep(NET.pause * 2 ** (i - 1));
        item.got = 0;
        try {
          const result = await tryOnce(item, use);
          item.got = item.size;
          moved();
          return result;
        } catch (e) {
          if (e instanceof Damaged) throw e;
          last = e;
          console.warn('W/web: ' + item.url + ' ' + (e instanceof Missing || e instanceof Stalled ? e.message : 'could not be fetched (' + e + ')') +
                       (i + 1 < NET.tries ? '; asked for again' : ''));
        }
      }
      item.got = 0;
      await cannotArrive(item, last);
    }
  }

  function cannotArrive(item, error) {
    if (!net.waitingRetry) {
      let resolve;
      const promise = new Promise((r) => { resolve = r; });
      net.waitingRetry = {promise, resolve};
      // While playing, the next round comes by itself after a while.
      if (page.started) setTimeout(tryAgain, NET.again);
    }
    const waiting = net.waitingRetry.promise;
    if (!page.started) {
      if (!net.lost && !page.failed) {
        net.lost = error instanceof Missing ? {what: NOT_THERE(item.part), tryThis: NOT_THERE_TRY} : {what: LOST, tryThis: LOST_TRY};
        console.error('E/web: ' + net.lost.what + ' (' + item.url + ': ' + (error && error.message || error) + ')');
        say(net.lost.what, net.lost.tryThis, true);
        showProgress();
      }
    } else {
      item.failed = true;
      net.down = net.down || error;
      if (item.file) loading.state.set(item.file.path, 'failed');
      if (item.giveUp) item.giveUp();
      if (!net.told) {
        net.told = true;
        notice.textContent = 'Some of the game\'s pictures or sounds could not be downloaded, so a screen may not ' +
            'be shown whole. They are fetched again when the connection is back.';
        notice.style.display = 'block';
      }
    }
    // A file asked for again once the game plays stays 'failed' until it is in: input does
    // not wait for it again.
    return waiting;
  }

  // Every file waiting for another round is asked for again.
  function tryAgain() {
    const w = net.waitingRetry;
    if (!w) return;
    net.waitingRetry = null;
    net.down = null;
    if (net.lost) {
      net.lost = null;
      box.style.display = 'none';
    }
    net.started = performance.now();
    w.resolve();
    showProgress();
  }
  retry.addEventListener('click', tryAgain);
  window.addEventListener('online', tryAgain);

  // A line over the game, said once, of files that could not come; a touch puts it away.
  const notice = document.getElementById('notice');
  notice.addEventListener('click', () => { notice.style.display = 'none'; });

  // ---- Loading -------------------------------------------------------------------------
  // The files come in groups, one group after the other (files.json says which): the title's
  // pictures before the title is shown, then what the screens after it need, sounds late.
  // Input waits only for the groups that the running screen's next screens need.
  // The script, the wasm and the list are asked for under their content's hash (BUILD, in
  // the page's first act, page/first.js), so that no cache on the way pairs files of two
  // builds; that act has asked for them already (ASKED: url -> the answer to come).
  const {build: BUILD, asked: ASKED} = window.partyFirst;
  const item = (url, size, part, file) => ({url, size, part, file, got: 0, failed: false});
  const program = {
    js: {...item(BUILD.js.url, BUILD.js.size, 'file partygame.js'), sent: BUILD.js.sent, waitedOn: []},
    wasm: {...item(BUILD.wasm.url, BUILD.wasm.size, 'file partygame.wasm'), sent: BUILD.wasm.sent, waitedOn: []},
    list: {...item(BUILD.list.url, BUILD.list.size, 'list of files (files.json)'), waitedOn: []},
  };
  // What each request of the start was asked for after, besides the page itself: the
  // answers (whole) it waited on, by address. For the figures (bench/web/figures.mjs), which
  // count the start's round trips by them; a file not named here is read from its timing.
  page.asks = () => {
    const whole = (url) => new URL(url, location.href).href;
    // The picture decoder's script is asked for as the loader runs, on the page alone.
    const decoder = decoding.worker ? [{url: BUILD.decoder.url, waitedOn: []}] : [];
    const all = [...Object.values(program), ...decoder, ...loading.items.values()].filter((it) => it.waitedOn);
    return all.map((it) => ({url: whole(it.url), waitedOn: it.waitedOn.map(whole)}));
  };
  let waitingForFiles = false, slow = false;
  let programWatch = null;  // while the title's pictures wait for what comes before them (below)
  const fetched = [];  // [path, bytes] waiting for the file system
  let fsReady = false;
  const loading = {
    files: [],         // this device's files, from files.json
    items: new Map(),  // path -> its fetch (item)
    state: new Map(),  // path -> 'coming' | 'in' | 'failed'
    waitsFor: {},      // screen -> the last group its input waits for
    lastGroup: 0,
  };

  // The files that input on the running screen waits for, of those not yet in.
  function filesAwaited() {
    if (!page.started || !Module._web_screen) return loading.files;
    const screen = Module.UTF8ToString(Module._web_screen());
    const upTo = screen in loading.waitsFor ? loading.waitsFor[screen] : loading.lastGroup;
    return loading.files.filter((f) => f.group <= upTo);
  }
  function countPending() {
    return filesAwaited().filter((f) => loading.state.get(f.path) === 'coming').length;
  }
  page.filesPending = () => { page.filesLeft = countPending(); return page.filesLeft; };
  page.fileComing = (path) => loading.state.get(path) === 'coming';

  const bar = progress.querySelector('#bar > div');
  const words = document.getElementById('progress-words');
  const kb = (n) => n < 1e6 ? Math.round(n / 1e3) + ' KB' : (n / 1e6).toFixed(1) + ' MB';
  // The bar counts bytes: before the start, of the program and the title's files; later, of
  // the files that held input waits for.
  function showProgress() {
    const loadingFirst = !page.started;
    const visible = !page.failed && !net.lost &&
        ((loadingFirst && slow) || (waitingForFiles && countPending() > 0));
    progress.style.display = visible ? 'block' : 'none';
    if (!visible) return;
    const items = loadingFirst ?
        [program.js, program.wasm, program.list, ...loading.files.filter((f) => f.group === 0).map((f) => loading.items.get(f.path))] :
        filesAwaited().map((f) => loading.items.get(f.path));
    let done = 0, total = 0;
    for (const it of items) {
      if (!it) continue;
      total += it.size;
      done += Math.min(it.size, it.got);
    }
    bar.style.width = (total ? Math.min(100, 100 * done / total) : 0) + '%';
    const now = performance.now();
    let text = '';
    if (now - net.started > NET.wordsAfter) {
      // Every byte in, the program is still being made ready (a slow phone's CPU).
      text = total && done >= total ? 'Starting\u2026' :
          now - Math.max(net.lastByte, net.started) > NET.quietAfter ? 'Waiting for the network\u2026' :
          'Loading: ' + kb(done) + ' of ' + kb(total);
    }
    if (words.textContent !== text) words.textContent = text;
  }
  // Bytes came: the bar is drawn again at the next frame, once however many came.
  let redraw = 0;
  function moved() {
    if (!redraw) redraw = requestAnimationFrame(() => { redraw = 0; showProgress(); });
    if (programWatch) programWatch();
  }
  // A first screen that takes longer than half a second shows a plain bar (the moment is
  // kept for the tests, which wait for it before they look for the bar); its words follow,
  // and say so when nothing comes.
  setTimeout(() => { slow = true; page.timing.slow = performance.now(); showProgress(); }, 500);
  setInterval(() => { if (progress.style.display !== 'none') showProgress(); }, 500);

  function store(path, bytes) {
    if (!fsReady) { fetched.push([path, bytes]); return; }
    const full = '/res/' + path;
    Module.FS.mkdirTree(full.substring(0, full.lastIndexOf('/')));
    Module.FS.writeFile(full, bytes);
  }

  // ---- Pictures decoded as they arrive ----------------------------------------------------
  // Each picture's file is handed as it arrives to the browser's own decoder, in a worker
  // (decoder.js), off this thread. The engine takes the pixels when it first draws the
  // picture (web_picture_take), in place of decoding the file on this thread, and the page
  // lets go of them then. What the page holds decoded and not yet taken is bounded: a
  // picture that arrives beyond the bound waits for room (the engine taking others). The
  // engine decodes for itself a picture whose pixels are not here when it draws it (not
  // decoded yet, or not exactly by this browser, or a copy it let go of and draws again), and
  // the page then stops decoding that one.
  const decoding = {
    bound: 32 << 20,     // bytes of pixels held or being decoded
    bytes: 0,
    held: new Map(),     // path -> {width, height, pixels}
    working: new Map(),  // id -> {path, size, done}
    waiting: [],         // {path, bytes, size, done}: for room
    unwanted: new Set(), // decoded by the engine
    wanted: () => true,  // of the density the engine takes
    worker: null,
    next: 1,
    last: false,         // every file has been asked for: the worker ends once it has no more
  };
  // What was decoded where, for the tests and the figures: pictures by each of the worker's
  // ways, left to the engine by the worker (no way decodes them exactly here), given to the
  // engine, decoded by the engine, and the files whose pixels the page holds now.
  page.decoded = {ways: {}, left: 0, given: 0, byEngine: 0, held: () => [...decoding.held.keys()]};
  try {
    if (typeof Worker === 'function') decoding.worker = new Worker(BUILD.decoder.url);
  } catch (e) {
    decoding.worker = null;
  }
  if (decoding.worker) {
    decoding.worker.onmessage = (e) => decodedByWorker(e.data);
    // The worker's file did not come or does not run: the engine decodes every picture.
    decoding.worker.onerror = (e) => {
      e.preventDefault();
      if (logging) console.info('I/web: no picture decoder (' + (e.message || 'decoder.js did not load') + '); the engine decodes the pictures');
      decoding.worker = null;
      for (const w of [...decoding.working.values(), ...decoding.waiting]) w.done();
      decoding.working.clear();
      decoding.waiting = [];
      decoding.bytes = 0;
    };
  }
  // A PNG's pixel bytes, from its header; 0 for anything else.
  function pixelBytes(bytes) {
    if (bytes.length < 24 || bytes[0] !== 0x89 || bytes[1] !== 0x50 || bytes[12] !== 0x49 || bytes[15] !== 0x52) return 0;
    const v = new DataView(bytes.buffer, bytes.byteOffset);
    return v.getUint32(16) * v.getUint32(20) * 4;
  }
  // Settled once the picture is decoded or will not be now (no worker, not a picture, or no
  // room yet: it waits without holding anyone up).
  function decodeArrived(path, bytes) {
    const size = pixelBytes(bytes);
    if (!decoding.worker || !size || decoding.unwanted.has(path) || !decoding.wanted(path)) return Promise.resolve();
    return new Promise((done) => {
      const w = {path, bytes: bytes.slice(), size, done};
      decoding.waiting.push(w);
      decodeWaiting();
      if (decoding.waiting.includes(w)) done();
    });
  }
  // The pixels held of a file go, and their room with them.
  function letGo(path) {
    const p = decoding.held.get(path);
    if (!p) return null;
    decoding.held.delete(path);
    decoding.bytes -= p.pixels.length;
    return p;
  }
  // Pictures of a density the engine did not take are let go of, and no longer decoded.
  function keepDecoded(wanted) {
    decoding.wanted = wanted;
    for (const path of [...decoding.held.keys()]) if (!wanted(path)) letGo(path);
    for (const w of decoding.working.values()) if (!wanted(w.path)) decoding.unwanted.add(w.path);
    decoding.waiting = decoding.waiting.filter((w) => wanted(w.path) || (w.done(), false));
    decodeWaiting();
  }
  function decodeWaiting() {
    if (decoding.worker && decoding.last && !decoding.working.size && !decoding.waiting.length) {
      // Its thread and its memory go; a file that comes later still (one that could not come
      // before) is decoded by the engine.
      decoding.worker.terminate();
      decoding.worker = null;
    }
    while (decoding.worker && decoding.waiting.length) {
      const w = decoding.waiting[0];
      // One picture larger than the bound is decoded alone.
      if (decoding.bytes && decoding.bytes + w.size > decoding.bound) return;
      decoding.waiting.shift();
      const id = decoding.next++;
      decoding.working.set(id, w);
      decoding.bytes += w.size;
      const bytes = w.bytes.buffer;
      w.bytes = null;
      decoding.worker.postMessage({id, path: w.path, bytes}, [bytes]);
    }
  }
  function decodedByWorker({id, width, height, pixels, way, error}) {
    const w = decoding.working.get(id);
    if (!w) return;
    decoding.working.delete(id);
    if (error || decoding.unwanted.has(w.path) || width * height * 4 !== w.size) {
      if (error) page.decoded.left++;
      decoding.bytes -= w.size;
    } else {
      decoding.held.set(w.path, {width, height, pixels: new Uint8Array(pixels)});
      page.decoded.ways[way] = (page.decoded.ways[way] || 0) + 1;
    }
    w.done();
    decodeWaiting();
  }
  // The engine's side (web_library.js): whether the pixels of a file under res/ are here at
  // the size it expects, and then the pixels, which the page lets go of.
  page.pictureDecoded = (path, width, height) => {
    const p = decoding.held.get(path);
    if (p && p.width === width && p.height === height) return true;
    decoding.unwanted.add(path);
    page.decoded.byEngine++;
    letGo(path);
    const at = decoding.waiting.findIndex((w) => w.path === path);
    if (at >= 0) decoding.waiting.splice(at, 1)[0].done();
    decodeWaiting();
    return false;
  };
  page.takePicture = (path) => {
    const p = letGo(path);
    page.decoded.given++;
    decodeWaiting();
    return p.pixels;
  };

  // A file the server does not have stops the start when the title needs it; a script plays
  // on without it, as on every platform: the game says so in its log and shows its
  // placeholder.
  const bytesOf = (stream) => new Response(stream).arrayBuffer();
  function fetchFile(file) {
    if (loading.items.has(file.path)) return loading.items.get(file.path).settled;
    const it = item('res/' + file.path, file.size, 'file res/' + file.path, file);
    loading.items.set(file.path, it);
    // Settled when it is in, or given up for now while playing: the next file goes on then.
    const givenUp = new Promise((r) => { it.giveUp = r; });
    let stored;
    const storedNow = new Promise((r) => { stored = r; });
    const leftOut = scripted ? (e) => e instanceof Missing : () => false;
    it.done = (async () => {
      let buf = null;
      for (;;) {
        try {
          buf = await (scripted ? tryOnce(it, bytesOf) : reliably(it, bytesOf));
          break;
        } catch (e) {
          if (leftOut(e)) break;
          if (!scripted) throw e;
          // A script's run is asked for again as any other, without the page's words.
          console.warn('W/web: res/' + file.path + ' could not be fetched (' + e.message + '); asked for again');
          await sleep(NET.pause);
        }
      }
      if (buf) {
        const bytes = new Uint8Array(buf);
        store(file.path, bytes);
        stored();
        // A picture is in once decoded (or after a while all the same: the engine decodes what
        // has not come from the worker), so the screen that waits for it decodes nothing; the
        // next file is fetched meanwhile.
        let timer;
        await Promise.race([decodeArrived(file.path, bytes), new Promise((r) => { timer = setTimeout(r, NET.decodeWait); })]);
        clearTimeout(timer);
      } else {
        console.warn('W/web: res/' + file.path + ' could not be fetched');
      }
      it.got = it.size;
      loading.state.set(file.path, buf ? 'in' : 'failed');
      page.filesLeft = countPending();
      if (page.started && buf) Module.ccall('web_file_arrived', null, ['string'], [file.path]);
      // Everything that could not come has come: the line over the game goes.
      if (net.told && ![...loading.state.values()].includes('failed')) notice.style.display = 'none';
      showProgress();
    })();
    it.settled = Promise.race([it.done, givenUp]);
    // Its bytes are stored (or it settled without them): the next file's fetch may begin.
    it.fetched = Promise.race([storedNow, it.settled]);
    return it.settled;
  }
  // A few at a time, in the group's order; or all together (the title's few files, asked
  // for beside the program so that none waits for another's answer); in once every one of
  // them is. `waitedOn`: the answers these files were asked for after (page.asks).
  async function fetchGroup(files, {together = false, waitedOn = null} = {}) {
    const queue = files.slice();
    const lane = async () => {
      while (queue.length) {
        const file = queue.shift();
        fetchFile(file);
        const it = loading.items.get(file.path);
        if (waitedOn && it && !it.waitedOn) it.waitedOn = waitedOn;
        await it.fetched;
      }
    };
    await Promise.all(Array.from({length: together ? queue.length : Math.min(NET.parallel, queue.length)}, lane));
    await Promise.all(files.map((f) => loading.items.get(f.path).settled));
  }

  // The wasm is asked for at once, beside the script that would otherwise ask for it only
  // once it has run, and is compiled while it streams in. A server that sends it under
  // another type than application/wasm does not matter: it is handed over as the wasm.
  // A browser without compileStreaming compiles it from its bytes once they are in.
  const compile = WebAssembly.compileStreaming ?
      (stream) => WebAssembly.compileStreaming(new Response(stream, {headers: {'Content-Type': 'application/wasm'}})) :
      (stream) => new Response(stream).arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  const wasmModule = reliably(program.wasm, (stream) => compile(stream)
      .catch((e) => { throw e instanceof WebAssembly.CompileError ? new Damaged(String(e)) : e; }));
  wasmModule.catch((e) => fail(GAME_DAMAGED('file partygame.wasm'), RELOAD_AGAIN, e));
  function instantiateWasm(imports, done) {
    wasmModule.then((m) => WebAssembly.instantiate(m, imports).then((instance) => done(instance, m)))
        .catch((e) => fail(GAME_DAMAGED('file partygame.wasm'), RELOAD_AGAIN, e));
    return {};
  }

  const moduleReady = new Promise((resolve) => {
    window.Module = {
      canvas: canvas,
      page: page,
      arguments: [],
      instantiateWasm: instantiateWasm,
      print: (text) => { if (logging) keep(page.lines, text); console.log(text); },
      printErr: platformLog,
      onAbort: aborted,
      onRuntimeInitialized: () => {
        page.timing.runtime = performance.now();
        fsReady = true;
        Module.FS.mkdirTree('/res');
        for (const [path, bytes] of fetched.splice(0)) store(path, bytes);
        resolve();
      },
    };
    // The script is fetched as the other files are, then run from its text.
    reliably(program.js, (stream) => new Response(stream).text()).then((text) => {
      // The audio context takes a while to make: it is made now, while the program still
      // comes, and the engine takes it as its own.
      const Audio = window.AudioContext || window.webkitAudioContext;
      if (Audio && !page.audioContext) {
        try { page.audioContext = new Audio(); } catch (e) { page.audioContext = null; }
      }
      const s = document.createElement('script');
      s.text = text;
      document.body.appendChild(s);
    });
  });

  // The rest of the list (files.json: every file of the game, with its group) comes beside
  // the first screen's files; the game is launched once it is in too, so that a list that
  // cannot come stops the start as before.
  const list = reliably(program.list, (stream) => new Response(stream).text().then((text) => {
    let l;
    try {
      l = JSON.parse(text);
    } catch (e) {
      throw new Damaged(String(e));
    }
    if (!l || !Array.isArray(l.densities) || !Array.isArray(l.files)) throw new Damaged('no densities and files');
    return l;
  })).catch((e) => {
    fail(GAME_DAMAGED('list of files (files.json)'), RELOAD_AGAIN, e);
    throw e;
  });
  const scriptText = !scripted ? Promise.resolve(null) : !scriptFile ?
      Promise.resolve(null).then(() => { fail('The address asks for a script (?script=) but names none.', SCRIPT_NAME); return null; }) :
      fetch(scriptFile).then((r) => r.ok ? r.text() : Promise.reject(new Error('HTTP ' + r.status)))
          .catch((e) => { fail('The script "' + scriptFile + '" could not be fetched.', SCRIPT_NAME, e); return null; });

  // The device's screen in pixels: the canvas's size at the device's pixel ratio, or the
  // address's screen=WxH.
  function screenPixels() {
    const m = /^(\d+)x(\d+)$/.exec(params.get('screen') || '');
    if (m) return [Number(m[1]), Number(m[2])];
    const r = canvas.getBoundingClientRect(), dpr = window.devicePixelRatio || 1;
    return [Math.max(1, Math.round(r.width * dpr)), Math.max(1, Math.round(r.height * dpr))];
  }

  // The engine says which density it wants (web_density_for) only once the module is in; the
  // title's pictures are asked for beside the module, at the density the engine's own
  // stage-and-density rule gives for the game's design width (the page's stage: the rule
  // alone, a module of a few hundred bytes compiled at once), and asked for again should the
  // engine want another. A page without the rule gets the least density first.
  const offeredMask = (densities) => densities.reduce((m, d) => m | (1 << (d - 1)), 0);
  function densityGuess(stage, densities) {
    const offered = offeredMask(densities);
    try {
      if (!stage || typeof stage.rule !== 'string') throw new Error('none given');
      const bytes = Uint8Array.from(atob(stage.rule), (c) => c.charCodeAt(0));
      const rule = new WebAssembly.Instance(new WebAssembly.Module(bytes), {}).exports;
      if (rule._initialize) rule._initialize();
      return (w, h) => rule.stage_density(w, h, stage.designWidth, offered);
    } catch (e) {
      console.warn('W/web: no stage rule in the page (' + e + ')');
      return () => densities[0];
    }
  }
  function filesOf(files, density, groups, inputWaitsFor) {
    // A script plays on fixed frames from its first line: it waits for every file.
    loading.files = files.filter((f) => f.density === 0 || f.density === density)
        .map((f) => scripted ? {...f, group: 0} : f);
    loading.waitsFor = inputWaitsFor || {};
    loading.lastGroup = Math.max(0, (groups || 1) - 1);
    for (const f of loading.files) {
      if (!loading.state.has(f.path)) loading.state.set(f.path, 'coming');
    }
    page.filesLeft = loading.files.length;
    return (g) => loading.files.filter((f) => f.group === g);
  }

  // The densities this device's stages can take, whichever way it is held and whatever size
  // its window: the offline copy keeps their pictures, so a turn of the phone finds them.
  function densitiesKept(densities, offered) {
    const m = /^(\d+)x(\d+)$/.exec(params.get('screen') || '');
    const dpr = window.devicePixelRatio || 1;
    const w = m ? Number(m[1]) : Math.round(screen.width * dpr), h = m ? Number(m[2]) : Math.round(screen.height * dpr);
    const most = Math.max(Module._web_density_for(w, h, offered), Module._web_density_for(h, w, offered), page.density);
    return densities.filter((d) => d <= most);
  }

  // ---- The start ---------------------------------------------------------------------------
  // What the title needs before its pictures can be asked for travels in the page
  // (BUILD.first, written in by make_page.py: the densities, the stage rule, which screens
  // wait for which groups, the Java methods, and the first group's files with their sizes at
  // each density), so the page's own answer is all it waits for: the program, its script,
  // the list and the title's pictures are asked for at once, the title's all together. The
  // engine is started as soon as the program is compiled and its runtime up (main: the WebGL
  // context, its shaders, the engine's set-up), while the pictures still come; its app is
  // launched, which builds and draws the title, once they are in.
  //
  // On a network the browser says is slow (navigator.connection), the program comes first,
  // then the title's largest picture, asked for once the program is due in within a round
  // trip, then the others, once the largest is (each one's first bytes come as the last of
  // those before do), so that the network stays full and what comes last is little: the
  // engine is set up while the largest picture comes, and the largest picture made ready
  // while the others come, rather than after the last of them. Where the browser says
  // nothing, or what comes before comes within the round trip anyway, they are all asked for
  // at once.
  const largestFirst = (files) => files.reduce((a, f) => !a || f.size > a.size ? f : a, null);
  const nearlyIn = (pieces) => new Promise((resolve) => {
    const c = navigator.connection;
    const bytesPerMs = c && c.downlink > 0 ? c.downlink * 125 : 0;  // from Mbit/s
    const rtt = c && c.rtt > 0 ? c.rtt : 0;
    const seen = new Map(pieces.map((it) => [it, []]));  // [when, bytes in] over the last round trip
    // The longest any piece still takes at the pace it comes now (before its first bytes,
    // as the browser says the network goes).
    const due = () => {
      const now = performance.now();
      let ms = 0;
      for (const it of pieces) {
        const left = it.size - Math.min(it.size, it.got);
        if (!left) continue;
        const h = seen.get(it);
        h.push([now, it.got]);
        while (h.length > 2 && now - h[0][0] > rtt) h.shift();
        const [t0, got0] = h[0];
        const pace = now > t0 && it.got > got0 ? (it.got - got0) / (now - t0) : 0;
        ms = Math.max(ms, pace ? left / pace : (it.sent || it.size) * left / it.size / bytesPerMs);
      }
      return ms;
    };
    const near = () => !bytesPerMs || !rtt || due() <= rtt;
    if (near()) { resolve(); return; }
    programWatch = () => { if (near()) { programWatch = null; resolve(); } };
  });
  // A file that cannot come is said where the start waits for it, below.
  let firstAsked = null;  // settled once the title's pictures have all been asked for
  function askFirstGroup(waitedOn) {
    const largest = largestFirst(ofGroup(0));
    firstAsked = nearlyIn([program.wasm, program.js]).then(() => {
      if (!largest) return null;
      fetchGroup([largest], {waitedOn}).catch(() => {});
      return nearlyIn([program.wasm, program.js, loading.items.get(largest.path)]);
    }).then(() => { fetchGroup(ofGroup(0), {together: true, waitedOn}).catch(() => {}); });
  }
  const first = BUILD.first;
  page.javaMethods = Array.isArray(first.java) ? first.java : [];
  page.densityGuess = densityGuess(first.stage, first.densities);
  let listed = first.files;  // the whole list's files once it is in
  let density = page.densityGuess(...screenPixels());
  let ofGroup = filesOf(listed, density, first.groups, first.inputWaitsFor);
  // The title's pictures wait for no other answer: while the program's is still coming.
  askFirstGroup([]);
  list.then((l) => {
    listed = l.files;
    ofGroup = filesOf(listed, density, first.groups, first.inputWaitsFor);
  }, () => {});

  const prepared = Promise.all([moduleReady, scriptText]).then(([, text]) => {
    // The pictures are of the density the engine asks for; the sounds are every device's.
    const [w, h] = screenPixels();
    const offered = offeredMask(first.densities);
    page.density = Module._web_density_for(w, h, offered);
    page.densitiesKept = densitiesKept(first.densities, offered);
    Module.FS.mkdirTree('/res/' + page.density + 'x');
    Module._web_files_init();
    if (page.density !== density) {
      density = page.density;
      keepDecoded((path) => path.startsWith(page.density + 'x/'));
      ofGroup = filesOf(listed, density, first.groups, first.inputWaitsFor);
      askFirstGroup([program.wasm.url, program.js.url]);
    }
    return prepare(text);
  });
  (async () => {
    if (!await prepared) return;
    if (!scripted) prepareAhead();
    await list;
    // The first group as the whole list has it (a script's: every file), once the title's
    // pictures have been asked for in their own time; what is on its way already is not
    // asked for again.
    await firstAsked;
    await fetchGroup(ofGroup(0));
    page.timing.firstFiles = performance.now();
    await launch();
    for (let g = 1; g <= loading.lastGroup; g++) await fetchGroup(ofGroup(g));
    decoding.last = true;
    decodeWaiting();
    page.filesPending();
    showProgress();
    keepOffline();
  })().catch((e) => fail(GAME_STOPPED, RELOAD, e));

  // Until the launch, each of the title's pictures is made ready for drawing as it comes in
  // (web_prepare_picture: its texture made and uploaded), so that the title's first frame
  // has only its own drawing to do; what has not been asked for yet is waited for, not asked
  // for. A script's run waits for every file and makes nothing ahead, as on every platform.
  //
  // A texture made ahead is also drawn once out of sight while other pictures of the title
  // are still to come, which has the driver do now what it leaves for a texture's first draw;
  // the browser then presents the canvas, which costs this thread a frame's work and a wait on
  // the GPU, and so is left to the first frame for the last picture, which that frame
  // follows at once.
  function prepareAhead() {
    const pictures = () => ofGroup(0).filter((f) => f.path.endsWith('.png'));
    const worthDrawing = () => pictures().some((g) => loading.state.get(g.path) !== 'in');
    const ahead = () => {
      for (const f of pictures()) {
        const it = loading.items.get(f.path);
        if (!it || it.preparing) continue;
        it.preparing = true;
        it.settled.then(() => {
          if (page.started || loading.state.get(f.path) !== 'in') return;
          Module.ccall('web_prepare_picture', null, ['string', 'number', 'number'],
                       [f.path.replace(/^\d+x\//, ''), page.density, worthDrawing() ? 1 : 0]);
        }).catch(() => {});
      }
    };
    ahead();
    firstAsked.then(ahead);
  }

  // The engine made ready: true once main has set it up (false when it cannot start, which it
  // has said).
  function prepare(text) {
    const args = [];
    for (const name of ['seed', 'screen']) {
      if (params.has(name)) args.push('--' + name, params.get(name));
    }
    if (params.get('log') === '1') args.push('--log');
    if (params.get('draw') === 'all') args.push('--draw-all');
    if (scripted) {
      if (text === null) { page.done = {ended: false, error: true}; return false; }
      Module.FS.writeFile('/script.txt', text);
      args.push('--script', '/script.txt');
    }
    page.timing.main = performance.now();
    const status = Module.callMain(args);
    page.timing.prepared = performance.now();
    return status === 0;
  }

  function launch() {
    if (!scripted) trapBack();
    page.started = true;
    showProgress();
    Module._web_launch();
    page.timing.launched = performance.now();
    // The first frame is drawn in the first callback; it is on the screen by the next.
    return new Promise((shown) => requestAnimationFrame(() => requestAnimationFrame(() => {
      page.timing.firstFrame = performance.now();
      linkHead();
      shown();
    })));
  }
  // The manifest and the icons, linked once the title is shown (index.html's #links).
  function linkHead() {
    const links = document.getElementById('links');
    if (links) document.head.appendChild(links.content);
  }

  // ---- Held sideways --------------------------------------------------------------------
  // The game keeps to its portrait stage in a landscape window; on a touch screen held
  // sideways a line beside the stage says how to get the bigger picture.
  function turnHint() {
    const hint = document.createElement('div');
    hint.id = 'turn';
    hint.textContent = '\u21bb Turn the phone upright for a bigger game';
    hint.style.cssText = 'position:fixed;left:2vw;top:50%;transform:translateY(-50%);' +
        'max-width:24vw;display:none;color:#d5dde8;font:16px/1.35 sans-serif;text-align:center;' +
        'pointer-events:none';
    document.body.appendChild(hint);
    const touch = matchMedia('(pointer: coarse)');
    const update = () => {
      hint.style.display = touch.matches && innerWidth > innerHeight ? 'block' : 'none';
    };
    addEventListener('resize', update);
    update();
  }
  turnHint();

  // ---- The back key ---------------------------------------------------------------------
  // One history entry belongs to the game: leaving it (the back button or gesture) is the
  // back key, and it is put back after each press. When the app ends the page leaves it and
  // the entry below, so the browser returns to where the player came from.
  let atGameEntry = false, leaving = false;
  function trapBack() {
    history.replaceState({party: 'base'}, '');
    history.pushState({party: 'game'}, '');
    atGameEntry = true;
    window.addEventListener('popstate', () => {
      if (leaving) { goBack(); return; }
      atGameEntry = false;
      if (page.ended) return;
      Module._web_back();
      if (!page.ended) {
        history.pushState({party: 'game'}, '');
        atGameEntry = true;
      }
    });
  }
  function leave() {
    if (scripted) return;
    leaving = true;
    if (atGameEntry) {
      atGameEntry = false;
      history.back();  // comes back as a popstate, then goes on below
    } else {
      goBack();
    }
  }
  function goBack() {
    history.back();
    // Still here a moment later: there was nowhere to go back to.
    setTimeout(() => {
      again.style.display = 'flex';
      again.addEventListener('click', () => location.reload(), {once: true});
    }, 400);
  }
  // Come back to from the browser's cache after the app ended: start afresh.
  window.addEventListener('pageshow', (e) => { if (e.persisted && page.ended) location.reload(); });
  // No menu or selection on a long press.
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  // Pinch and double-tap zoom are left to the reader by the viewport, so play is kept from
  // them here: WebKit's own pinch events and a touch that moves more than one finger.
  for (const type of ['gesturestart', 'gesturechange']) document.addEventListener(type, (e) => e.preventDefault());
  document.addEventListener('touchmove', (e) => { if (e.touches.length > 1) e.preventDefault(); }, {passive: false});

  // The offline copy is made once the game has what it needs, so that its downloads do not
  // stand in the way of the title's (sw.js). The worker says on this console what went wrong,
  // and asks before a new version takes over whether this page is still loading: it is not,
  // since it has every file by now.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.addEventListener('message', (e) => {
      const said = e.data || {};
      if (said.partygame === 'log') console.error(said.text);
      else if (said.partygame === 'settled?' && e.ports[0]) e.ports[0].postMessage('settled');
    });
    navigator.serviceWorker.register('sw.js?densities=' + page.densitiesKept.join(',')).catch(
        (e) => console.warn('W/web: no offline copy (' + e + ')'));
  }
})();
