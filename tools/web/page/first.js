// The page's first act, written into the head of the page by make_page.py so that it runs as
// soon as the page's first bytes are in: the game's program, its script and the list of
// files are asked for at once, and their round trip runs while the rest of the page is still
// arriving. The loader (boot.js, at the end of the page) takes these answers as its first
// tries, with its own deadlines from the moment they were asked for.
'use strict';
window.partyFirst = (function() {
  // Each file's address (under its content's hash) and size, and what the loader needs
  // before it can ask for the title's pictures.
  const BUILD = __BUILD__;
  const asked = {};
  for (const file of [BUILD.wasm, BUILD.js, BUILD.list]) {
    const control = new AbortController();
    const response = fetch(file.url, {signal: control.signal, credentials: 'same-origin'});
    response.catch(() => {});  // a failure is the loader's, when it takes the answer
    asked[file.url] = {response, control, begun: performance.now()};
  }
  return {build: BUILD, asked};
})();
