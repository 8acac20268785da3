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
  // what follows from it is only logged.
  const RELOAD = 'Check the connection, then reload the page.';
  const RELOAD_AGAIN = 'Reload the page. If this keeps happening, the copy of the game on this site is broken.';
  const SCRIPT_NAME = 'Check the script\'s name in the address (?script=FILE); the file is served beside the page.';
  const OTHER_BROWSER = 'Reload the page, or open the game in another browser.';
  const GAME_MISSING = (part) => 'The game could not be loaded: its ' + part + ' did not arrive.';
  const GAME_DAMAGED = (part) => 'The game could not be loaded: its ' + part + ' arrived damaged or cut short.';
  const GAME_STOPPED = 'The game stopped with an error.';

  // A file of the game did not come (no answer, or none on the server), or came unusable.
  class Missing extends Error {}
  function arrived(response) {
    if (!response.ok) throw new Missing('HTTP ' + response.status);
    return response;
  }
  function notLoaded(part, e) {
    if (e instanceof Missing || e instanceof TypeError) fail(GAME_MISSING(part), RELOAD, e);
    else fail(GAME_DAMAGED(part), RELOAD_AGAIN, e);
  }

  function fail(what, tryThis, detail) {
    if (page.failed) return;
    console.error('E/web: ' + what + (detail ? ' (' + detail + ')' : ''));
    page.failed = {what: what, detail: detail ? String(detail) : ''};
    const box = document.getElementById('failure');
    box.firstElementChild.textContent = what;
    box.lastElementChild.textContent = tryThis;
    box.style.display = 'flex';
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
  // The runtime stops for good: its program did not arrive or does not compile, or the game
  // failed while running.
  function aborted(what) {
    const text = String(what);
    if (/fetching of the wasm failed|failed to load wasm/.test(text)) fail(GAME_MISSING('file partygame.wasm'), RELOAD, text);
    else if (/CompileError|LinkError/.test(text)) fail(GAME_DAMAGED('file partygame.wasm'), RELOAD_AGAIN, text);
    else fail(GAME_STOPPED, RELOAD, text);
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
    const visible = !page.failed && ((loadingFirst && slow) || (waitingForFiles && countPending() > 0));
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
  // A first screen that takes longer than half a second shows a plain bar (the moment is
  // kept for the tests, which wait for it before they look for the bar).
  setTimeout(() => { slow = true; page.timing.slow = performance.now(); showProgress(); }, 500);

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
  wasm.catch(() => {});  // told on the page by instantiateWasm
  function instantiateWasm(imports, done) {
    wasm.then(arrived).then((r) => {
      const spare = r.clone();
      // A server that sends the wasm under another type than application/wasm: compiled
      // from its bytes instead.
      return WebAssembly.instantiateStreaming(r, imports).catch((e) => {
        if (e instanceof WebAssembly.CompileError || e instanceof WebAssembly.LinkError) throw e;
        return spare.arrayBuffer().then((b) => WebAssembly.instantiate(b, imports));
      });
    }).then((r) => done(r.instance, r.module)).catch((e) => notLoaded('file partygame.wasm', e));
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
    const s = document.createElement('script');
    s.src = 'partygame.js';
    s.onerror = () => fail(GAME_MISSING('file partygame.js'), RELOAD, 'partygame.js could not be fetched');
    document.body.appendChild(s);
  });

  const list = fetch('files.json').then(arrived).then((r) => r.json()).then((l) => {
    if (!l || !Array.isArray(l.densities) || !Array.isArray(l.files)) throw new Error('no densities and files');
    return l;
  }).catch((e) => {
    notLoaded('list of files (files.json)', e);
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
  // stage-and-density rule gives for the game's design width (files.json's stage: the rule
  // alone, a module of a few hundred bytes compiled at once), and asked for again should the
  // engine want another. A list without the rule gets the least density first.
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
      console.warn('W/web: no stage rule in files.json (' + e + ')');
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

  list.then(({densities, files, groups, inputWaitsFor, java, stage}) => {
    page.javaMethods = Array.isArray(java) ? java : [];
    page.densityGuess = densityGuess(stage, densities);
    const [w, h] = screenPixels();
    const guess = page.densityGuess(w, h);
    let ofGroup = filesOf(files, guess, groups, inputWaitsFor);
    let firstIn = fetchGroup(ofGroup(0));
    return moduleReady.then(() => {
      // The pictures are of the density the engine asks for; the sounds are every device's.
      page.density = Module._web_density_for(w, h, offeredMask(densities));
      Module.FS.mkdirTree('/res/' + page.density + 'x');
      Module._web_files_init();
      if (page.density !== guess) {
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
  }).catch((e) => fail(GAME_STOPPED, RELOAD, e));

  function start(text) {
    const args = [];
    for (const name of ['seed', 'screen']) {
      if (params.has(name)) args.push('--' + name, params.get(name));
    }
    if (params.get('log') === '1') args.push('--log');
    if (params.get('draw') === 'all') args.push('--draw-all');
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
    navigator.serviceWorker.register('sw.js?density=' + page.density).catch(
        (e) => console.warn('W/web: no offline copy (' + e + ')'));
  }
})();
