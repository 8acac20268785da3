// What the browser platform needs beyond emscripten's html5.h: Web Audio, vibration, the
// page's host (the history entry the game owns, the end of the app, the files still on their
// way) and the canvas's pixel size. The page (page/boot.js) owns the page's elements; these
// functions only reach them through `Module.page`, which boot.js sets before the game starts.

mergeInto(LibraryManager.library, {
  $engineAudio: {
    context: null,
    buffers: {},   // path -> decoded AudioBuffer
    decoding: {},  // path -> Promise of the AudioBuffer
    music: null,   // {path, loop, source}: what the game wants playing
    hidden: false,
    ended: false,
    everRan: false,
    unlocked: false,
    // A running context costs the CPU even with nothing to play: it is suspended while no
    // music is wanted and no effect sounds (idle), and resumed when a sound is asked for.
    // A source started on a suspended context plays from its start once the context runs,
    // so the first note is not lost to the resume.
    playing: 0,  // effects sounding now
    idle: false,

    ctx: function() {
      if (engineAudio.context) return engineAudio.context;
      var Ctor = window.AudioContext || window.webkitAudioContext;
      if (!Ctor) return null;
      // The page may have made it already, ahead of the engine; its changes of state from
      // now on are heard here.
      var made = Module.page && Module.page.audioContext;
      engineAudio.context = made || new Ctor();
      engineAudio.context.onstatechange = function() {
        if (engineAudio.context.state === 'running') engineAudio.everRan = engineAudio.unlocked = true;
        engineAudio.startMusicIfDue();
        engineAudio.settle();
      };
      if (Module.page) Module.page.audioContext = engineAudio.context;
      // Where the browser lets audio start without a gesture, it runs from the start.
      if (engineAudio.context.state === 'running') {
        engineAudio.everRan = engineAudio.unlocked = true;
        // A context made ahead that runs already has said so before it was heard here.
        if (made) engineAudio.settle();
      }
      return engineAudio.context;
    },
    // The first sound the game asks for is decoded from the bytes it hands over; later
    // requests reuse the decoded buffer. Decoding takes a moment, so a request waits for it.
    buffer: function(path, ptr, size) {
      if (engineAudio.buffers[path]) return Promise.resolve(engineAudio.buffers[path]);
      if (engineAudio.decoding[path]) return engineAudio.decoding[path];
      var ctx = engineAudio.ctx();
      if (!ctx) return Promise.reject(new Error('no Web Audio'));
      var bytes = HEAPU8.slice(ptr, ptr + size).buffer;
      var p = new Promise(function(resolve, reject) {
        ctx.decodeAudioData(bytes, resolve, reject);
      }).then(function(buf) {
        engineAudio.buffers[path] = buf;
        delete engineAudio.decoding[path];
        return buf;
      }, function(e) {
        delete engineAudio.decoding[path];
        throw e;
      });
      engineAudio.decoding[path] = p;
      return p;
    },
    running: function() {
      return engineAudio.context && engineAudio.context.state === 'running';
    },
    settle: function() {
      var ctx = engineAudio.context;
      if (!ctx || engineAudio.music || engineAudio.playing > 0 || ctx.state !== 'running') return;
      engineAudio.idle = true;
      ctx.suspend();
      if (Module.page) Module.page.onAudio({kind: 'rest'});
    },
    // A sound is asked for: the context runs again (if a gesture or the browser let it run
    // before) unless the page is hidden or the app ended.
    rouse: function() {
      var ctx = engineAudio.context;
      if (!ctx || !engineAudio.idle || engineAudio.hidden || engineAudio.ended) return;
      engineAudio.idle = false;
      if (Module.page) Module.page.onAudio({kind: 'resume'});
      ctx.resume().then(function() { engineAudio.startMusicIfDue(); }, function() {});
    },
    startMusicIfDue: function() {
      var m = engineAudio.music;
      if (!m || m.source || !engineAudio.running()) return;
      var buf = engineAudio.buffers[m.path];
      if (!buf) return;
      var ctx = engineAudio.context;
      var src = ctx.createBufferSource();
      src.buffer = buf;
      src.loop = m.loop;
      src.connect(ctx.destination);
      src.onended = function() {
        if (engineAudio.music === m && !m.loop) {
          engineAudio.music = null;
          engineAudio.settle();
        }
      };
      src.start();
      m.source = src;
      if (Module.page) Module.page.onAudio({kind: 'music', path: m.path, loop: m.loop});
    },
    // Browsers start audio only from a gesture: each touch, click or key tries until the
    // context runs. The context is also held suspended while the page is hidden.
    unlock: function() {
      var ctx = engineAudio.ctx();
      if (!ctx || engineAudio.hidden || engineAudio.ended || ctx.state === 'running') return;
      // Suspended because nothing plays: the next sound resumes it, not every touch.
      if (engineAudio.idle) return;
      // Resuming from a gesture always succeeds, though the context says so only later: the
      // game's sounds of this very touch are let through at once.
      if (!engineAudio.unlocked && Module.page) Module.page.onAudio({kind: 'unlock'});
      engineAudio.unlocked = true;
      ctx.resume().then(function() { engineAudio.startMusicIfDue(); }, function() {});
    },
  },

  web_audio_init__deps: ['$engineAudio'],
  web_audio_init: function() {
    var ctx = engineAudio.ctx();
    if (!ctx) return 0;
    ['pointerdown', 'pointerup', 'touchstart', 'touchend', 'mousedown', 'keydown', 'click']
        .forEach(function(type) {
          window.addEventListener(type, engineAudio.unlock, {capture: true, passive: true});
        });
    return 1;
  },

  web_audio_set_hidden__deps: ['$engineAudio'],
  web_audio_set_hidden: function(hidden) {
    engineAudio.hidden = !!hidden;
    var ctx = engineAudio.context;
    if (!ctx) return;
    if (hidden) {
      if (ctx.state === 'running') ctx.suspend();
    } else if (engineAudio.everRan && !engineAudio.ended && !engineAudio.idle) {
      // Back in front: it resumes by itself only if a gesture had started it before.
      ctx.resume().then(function() { engineAudio.startMusicIfDue(); }, function() {});
    }
  },

  web_audio_play_music__deps: ['$engineAudio'],
  web_audio_play_music: function(pathPtr, ptr, size, loop) {
    var path = UTF8ToString(pathPtr);
    var old = engineAudio.music;
    if (old && old.source) { try { old.source.stop(); } catch (e) {} }
    var m = {path: path, loop: !!loop, source: null};
    engineAudio.music = m;
    engineAudio.rouse();
    engineAudio.buffer(path, ptr, size).then(function() { engineAudio.startMusicIfDue(); },
        function(e) { err('W/web-audio: ' + path + ' cannot be decoded (' + e + ')'); });
  },

  web_audio_stop_music__deps: ['$engineAudio'],
  web_audio_stop_music: function() {
    var m = engineAudio.music;
    engineAudio.music = null;
    if (m && m.source) { try { m.source.stop(); } catch (e) {} }
    if (m && Module.page) Module.page.onAudio({kind: 'stop', path: m.path});
    engineAudio.settle();
  },

  web_audio_play_effect__deps: ['$engineAudio'],
  web_audio_play_effect: function(pathPtr, ptr, size, loop, pitch, pan, gain) {
    var path = UTF8ToString(pathPtr);
    // An effect is of its moment: one asked for before the first gesture, or while the page
    // is hidden, is not saved up for later.
    var dropped = !engineAudio.unlocked || engineAudio.hidden || engineAudio.ended;
    if (Module.page) Module.page.onAudio({kind: 'asked', path: path, dropped: dropped});
    if (dropped) return;
    engineAudio.rouse();
    engineAudio.playing++;
    engineAudio.buffer(path, ptr, size).then(function(buf) {
      var ctx = engineAudio.context;
      // Asked for while idle, before the decoding ended: the context runs by now.
      engineAudio.rouse();
      var src = ctx.createBufferSource();
      src.buffer = buf;
      src.loop = !!loop;
      src.playbackRate.value = pitch;
      var g = ctx.createGain();
      g.gain.value = gain;
      var node = src;
      if (ctx.createStereoPanner) {
        var p = ctx.createStereoPanner();
        p.pan.value = Math.max(-1, Math.min(1, pan));
        src.connect(p);
        node = p;
      }
      node.connect(g);
      g.connect(ctx.destination);
      src.onended = function() {
        engineAudio.playing--;
        engineAudio.settle();
      };
      src.start();
      if (Module.page) {
        Module.page.onAudio({kind: 'effect', path: path, loop: !!loop, rate: src.playbackRate.value,
                             pan: pan, gain: g.gain.value});
      }
    }, function(e) {
      engineAudio.playing--;
      engineAudio.settle();
      err('W/web-audio: ' + path + ' cannot be decoded (' + e + ')');
    });
  },

  web_vibrate: function(ms) {
    if (typeof navigator.vibrate !== 'function') return 0;
    navigator.vibrate(ms);
    if (Module.page) Module.page.onVibrate(ms);
    return 1;
  },

  // The canvas's size in device pixels; the canvas's buffer is made that size.
  web_canvas_pixels: function(wPtr, hPtr) {
    var canvas = Module.canvas;
    var dpr = window.devicePixelRatio || 1;
    var rect = canvas.getBoundingClientRect();
    var w = Math.max(1, Math.round(rect.width * dpr));
    var h = Math.max(1, Math.round(rect.height * dpr));
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    HEAP32[wPtr >> 2] = w;
    HEAP32[hPtr >> 2] = h;
  },

  // The canvas's size in device pixels can change with no resize of the window (its layout,
  // a new device pixel ratio): either wakes the page's frames, which read it anew.
  web_watch_canvas: function() {
    var wake = function() { if (Module._web_wake) Module._web_wake(); };
    if (typeof ResizeObserver === 'function') {
      // In device pixels where the browser can say so (a new ratio changes those alone).
      var watcher = new ResizeObserver(wake);
      try {
        watcher.observe(Module.canvas, {box: 'device-pixel-content-box'});
      } catch (e) {
        watcher.observe(Module.canvas);
      }
    }
    var watchRatio = function() {
      if (!window.matchMedia) return;
      var q = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      var changed = function() {
        q.removeEventListener('change', changed);
        wake();
        watchRatio();
      };
      q.addEventListener('change', changed);
    };
    watchRatio();
  },

  // The benchmarks' reference drawing (bench/web/figures.mjs): every picture from one
  // texture, asked for by the page's `engineReference` before the game starts.
  web_reference_one_texture: function() {
    return window.engineReference && window.engineReference.oneTexture ? 1 : 0;
  },

  // The canvas's top-left corner in the viewport, in CSS pixels.
  web_canvas_origin: function(leftPtr, topPtr) {
    var rect = Module.canvas.getBoundingClientRect();
    HEAPF64[leftPtr >> 3] = rect.left;
    HEAPF64[topPtr >> 3] = rect.top;
  },

  web_device_pixel_ratio: function() {
    return window.devicePixelRatio || 1;
  },

  // The app has ended: nothing plays on behind "Tap to play again", and no later gesture
  // starts the audio again.
  web_app_ended__deps: ['$engineAudio'],
  web_app_ended: function() {
    engineAudio.ended = true;
    var m = engineAudio.music;
    engineAudio.music = null;
    if (m && m.source) { try { m.source.stop(); } catch (e) {} }
    if (m && Module.page) Module.page.onAudio({kind: 'stop', path: m.path});
    if (engineAudio.context && engineAudio.context.state !== 'closed') engineAudio.context.suspend();
    if (Module.page) Module.page.appEnded();
  },

  // A start that cannot go on (a script that cannot be played, no WebGL): the page says so
  // in plain words; the first failure reported is the one shown.
  web_start_failed: function(kindPtr, detailPtr) {
    if (Module.page) Module.page.startFailed(UTF8ToString(kindPtr), UTF8ToString(detailPtr));
  },

  web_script_done: function(ended) {
    if (Module.page) Module.page.scriptDone(!!ended);
  },

  // The pixels the page's decoder made of a picture's file (boot.js, decoder.js), if it holds
  // them at the size the engine expects; when it does not, the engine decodes the file and
  // the page stops decoding it.
  web_picture_decoded: function(pathPtr, width, height) {
    var page = Module.page;
    return page && page.pictureDecoded && page.pictureDecoded(UTF8ToString(pathPtr), width, height) ? 1 : 0;
  },
  // Copied into the engine's memory, and the page's copy let go of.
  web_picture_take: function(pathPtr, into) {
    HEAPU8.set(Module.page.takePicture(UTF8ToString(pathPtr)), into);
  },

  web_file_coming: function(pathPtr) {
    return Module.page && Module.page.fileComing(UTF8ToString(pathPtr)) ? 1 : 0;
  },
  web_files_pending: function() {
    return Module.page ? Module.page.filesPending() : 0;
  },
  web_waiting_for_files: function(waiting) {
    if (Module.page) Module.page.showWaiting(!!waiting);
  },
});
