// The page around the game: fetches the files (the title's first, the rest behind them),
// starts the game with the options of the page's address, and stands in for what a phone's
// app gives the game: the host of the advert banner, the back key through the history, the
// end of the app.
//
// Address options: seed=N, screen=WxH, script=FILE (served beside the page), log=1 (the
// JSON Lines events on the console).
'use strict';
(function() {
  const params = new URLSearchParams(location.search);
  const scriptFile = params.get('script');
  const scripted = !!scriptFile;
  const progress = document.getElementById('progress');
  const bar = progress.firstElementChild;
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
    timing: {},  // performance.now() at each step of the start
    hostCall(method) {
      if (method === 'showAd') page.adVisible = true;
      else if (method === 'hideAd') page.adVisible = false;
      else return false;
      record({kind: 'host', method: method});
      return true;
    },
    onAudio(e) { record(e); },
    onVibrate(ms) { record({kind: 'vibrate', ms: ms}); },
    showWaiting(waiting) { waitingForFiles = waiting; showProgress(); },
    appEnded() { page.ended = true; leave(); },
    scriptDone(ended) { page.done = {ended: ended}; },
  };
  window.partyPage = page;
  // The latest events only: a page played for hours must not grow with every sound.
  function record(e) {
    if (page.events.length >= 4096) page.events.splice(0, 1024);
    page.events.push(e);
  }

  // ---- Loading -------------------------------------------------------------------------
  // The files come in groups, one group after the other (files.json says which): the title's
  // pictures before the title is shown, then what the screens after it need, sounds late.
  // Input waits only for the groups that the running screen's next screens need.
  let waitingForFiles = false, slow = false;
  const fetched = [];  // [path, bytes] waiting for the file system
  let fsReady = false;
  const loading = {
    files: [],         // this device's files, from files.json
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

  function showProgress() {
    const loadingFirst = !page.started;
    const visible = (loadingFirst && slow) || (waitingForFiles && countPending() > 0);
    progress.style.display = visible ? 'block' : 'none';
    if (!visible) return;
    const awaited = loadingFirst ? loading.files.filter((f) => f.group === 0) : filesAwaited();
    let done = 0, total = 0;
    for (const f of awaited) {
      total += f.size;
      if (loading.state.get(f.path) !== 'coming') done += f.size;
    }
    bar.style.width = (total ? Math.min(100, 100 * done / total) : 0) + '%';
  }
  // A first screen that takes longer than half a second shows a plain bar.
  setTimeout(() => { slow = true; showProgress(); }, 500);

  function store(path, bytes) {
    if (!fsReady) { fetched.push([path, bytes]); return; }
    const full = '/res/' + path;
    Module.FS.mkdirTree(full.substring(0, full.lastIndexOf('/')));
    Module.FS.writeFile(full, bytes);
  }

  // A file the server does not have is left out: the game then says so in its log and shows
  // its placeholder, as it does on every platform.
  function fetchFile(file) {
    return fetch('res/' + file.path).then((r) => r.ok ? r.arrayBuffer() : null).catch(() => null)
        .then((buf) => {
          if (buf) store(file.path, new Uint8Array(buf));
          else console.warn('W/web: res/' + file.path + ' could not be fetched');
          loading.state.set(file.path, buf ? 'in' : 'failed');
          page.filesLeft = countPending();
          if (page.started) Module.ccall('web_file_arrived', null, ['string'], [file.path]);
          showProgress();
        });
  }
  function fetchGroup(files) { return Promise.all(files.map(fetchFile)); }

  // The wasm is asked for at once, beside the script that would otherwise ask for it only
  // once it has run, and is compiled while it streams in.
  const wasm = fetch('partygame.wasm', {credentials: 'same-origin'});
  function instantiateWasm(imports, done) {
    wasm.then((r) => {
      const spare = r.clone();
      // A server that sends the wasm under another type than application/wasm: compiled
      // from its bytes instead.
      return WebAssembly.instantiateStreaming(r, imports).catch(
          () => spare.arrayBuffer().then((b) => WebAssembly.instantiate(b, imports)));
    }).then((r) => done(r.instance, r.module))
        .catch((e) => console.error('E/web: the game could not be loaded (' + e + ')'));
    return {};
  }

  const moduleReady = new Promise((resolve) => {
    window.Module = {
      canvas: canvas,
      page: page,
      arguments: [],
      instantiateWasm: instantiateWasm,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onRuntimeInitialized: () => {
        page.timing.runtime = performance.now();
        fsReady = true;
        Module.FS.mkdirTree('/res');
        for (const [path, bytes] of fetched.splice(0)) store(path, bytes);
        resolve();
      },
    };
    const s = document.createElement('script');
    s.src = 'partygame.js';
    document.body.appendChild(s);
  });

  const list = fetch('files.json').then((r) => r.json());
  const scriptText = scripted ?
      fetch(scriptFile).then((r) => r.ok ? r.text() : Promise.reject(new Error(r.status)))
          .catch((e) => { console.warn('E/web: script ' + scriptFile + ' cannot be fetched (' + e + ')'); return null; }) :
      Promise.resolve(null);

  // The device's screen in pixels: the canvas's size at the device's pixel ratio, or the
  // address's screen=WxH.
  function screenPixels() {
    const m = /^(\d+)x(\d+)$/.exec(params.get('screen') || '');
    if (m) return [Number(m[1]), Number(m[2])];
    const r = canvas.getBoundingClientRect(), dpr = window.devicePixelRatio || 1;
    return [Math.max(1, Math.round(r.width * dpr)), Math.max(1, Math.round(r.height * dpr))];
  }

  // The engine says which density it wants (web_density_for) only once the module is in; the
  // title's pictures are asked for beside the module, at the density a 540-wide design of
  // this screen's portrait stage most likely takes, and asked for again should the engine
  // want another.
  function likelyDensity(w, h, densities) {
    const stageWidth = w * 4 <= h * 3 ? w : h * 9 / 16;
    const scale = stageWidth / 540, wanted = scale > 2.5 ? 3 : scale > 1.25 ? 2 : 1;
    return densities.reduce((best, d) => Math.abs(d - wanted) < Math.abs(best - wanted) ? d : best);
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

  list.then(({densities, files, groups, inputWaitsFor}) => {
    const [w, h] = screenPixels();
    let ofGroup = filesOf(files, likelyDensity(w, h, densities), groups, inputWaitsFor);
    let firstIn = fetchGroup(ofGroup(0));
    return moduleReady.then(() => {
      // The pictures are of the density the engine asks for; the sounds are every device's.
      const offered = densities.reduce((m, d) => m | (1 << (d - 1)), 0);
      page.density = Module._web_density_for(w, h, offered);
      Module.FS.mkdirTree('/res/' + page.density + 'x');
      Module._web_files_init();
      if (page.density !== likelyDensity(w, h, densities)) {
        ofGroup = filesOf(files, page.density, groups, inputWaitsFor);
        firstIn = fetchGroup(ofGroup(0));
      }
      firstIn.then(() => { page.timing.firstFiles = performance.now(); });
      return Promise.all([firstIn, scriptText]).then(([, text]) => start(text)).then(async () => {
        for (let g = 1; g <= loading.lastGroup; g++) await fetchGroup(ofGroup(g));
        page.filesPending();
        showProgress();
        keepOffline();
      });
    });
  }).catch((e) => console.error('E/web: the game could not be loaded (' + e + ')'));

  function start(text) {
    const args = [];
    for (const name of ['seed', 'screen']) {
      if (params.has(name)) args.push('--' + name, params.get(name));
    }
    if (params.get('log') === '1') args.push('--log');
    if (scripted) {
      if (text === null) { page.done = {ended: false, error: true}; return Promise.resolve(); }
      Module.FS.writeFile('/script.txt', text);
      args.push('--script', '/script.txt');
    } else {
      trapBack();
    }
    page.started = true;
    showProgress();
    page.timing.main = performance.now();
    Module.callMain(args);
    page.timing.launched = performance.now();
    // The first frame is drawn in the first callback; it is on the screen by the next.
    return new Promise((shown) => requestAnimationFrame(() => requestAnimationFrame(() => {
      page.timing.firstFrame = performance.now();
      shown();
    })));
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

  // The offline copy is made once the game has what it needs, so that its downloads do not
  // stand in the way of the title's.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js?density=' + page.density).catch(
        (e) => console.warn('W/web: no offline copy (' + e + ')'));
  }
})();
