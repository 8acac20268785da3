# The two set-up commands: `make play` and `make test`. Each installs the system packages
# it needs when run as root, or prints the exact install command and stops.

# What playing needs: the compiler and build tools, the libraries the game links, and what
# the pictures and sounds are made with. Without a JDK the game is built without its JVM.
PLAY_PACKAGES := cmake g++ make pkg-config python3 libstb-dev \
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri \
  librsvg2-bin lame fonts-dejavu-core
# What the tests add: GoogleTest and Benchmark, the JDK (the JVM and the app's Java part are
# tested), a virtual display for the window tests, and clang (the second compiler and the
# fuzz targets).
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev openjdk-17-jdk-headless \
  xvfb xauth xdotool clang libclang-rt-14-dev

# The packages of the list given that are not installed, as a shell command.
missing_of = for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done | tr '\n' ' '

# The packages listed in the shell variable missing: installed as root, else the command to
# install them printed and the recipe stopped.
INSTALL_MISSING = if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "These system packages are missing. Install them with:"; \
	    echo "  sudo apt-get install -y $$missing"; \
	    exit 1; \
	  fi; \
	fi

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps-play deps build play test test-default test-release test-asan test-clang bench clean

deps-play:
	@missing=$$($(call missing_of,$(PLAY_PACKAGES))); \
	$(INSTALL_MISSING)

# The test packages, looked for once the play packages are in: one apt at a time.
deps: deps-play
	@missing=$$($(call missing_of,$(TEST_PACKAGES))); \
	$(INSTALL_MISSING)

# The game alone, optimised, in build-play/ (preset play): no test tool needed.
play: deps-play
	cmake --preset play
	cmake --build --preset play -j $(JOBS)
	./build-play/partygame

# Every build folder is built by one recipe, which every target needing it waits for, so
# `make -j test` never builds one folder from two recipes at once. build/ (preset default) is
# built by this one: the tests, the benchmarks and the page's tools use it.
build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

test: test-default test-release test-asan test-clang test-fuzz test-web

test-default: build
	ctest --preset default -j $(JOBS)

# The optimised build a packager makes (-O3), with the engine and game tests run in it.
test-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The same optimised build made by clang, with every header compiled on its own, and the
# release preset's tests run in it.
test-clang: deps
	cmake --preset clang
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

# The fuzz targets, built with clang in build-fuzz and run for FUZZ_SECONDS each on a seed
# corpus of the built assets (`make test-fuzz FUZZ_SECONDS=60` for a longer run).
.PHONY: test-fuzz
FUZZ_SECONDS ?= 20
test-fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
	  -DBUILD_TESTING=OFF -DPARTYGAME_FUZZ=ON -DPARTYGAME_DESKTOP=OFF -DPARTYGAME_BENCH=OFF
	cmake --build build-fuzz --target fuzz_all -j $(JOBS)
	tests/fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# The benchmarks (engine cost of a frame, allocations per frame, whole games headless), then
# the whole-process figures in a window under Xvfb (bench/desktop_figures.sh); both are
# described in docs/PERFORMANCE.md.
bench: build
	./build/bench/benchmarks
	bench/desktop_figures.sh build

clean:
	rm -rf build build-release build-asan build-clang build-play build-fuzz build-emscripten build-web

# The browser build: the same tree compiled to WebAssembly by Debian's emscripten (the
# top-level CMakeLists.txt leaves out what a page has no use for), the page put together in
# build-web/ (tools/web/make_page.py: the pictures go in as pngquant's palette
# copies where build/tools/pngdiff finds them looking the same, else packed tighter by
# optipng; the compressed copies of what compresses by Debian's brotli and Python's gzip).
# Its JavaScript optimiser needs Debian's node-acorn, which lives in /usr/share/nodejs. npm
# is installed only where no node brought one.
web: export NODE_PATH := /usr/share/nodejs
.PHONY: deps-web web web-play test-web bench-web soak-web

deps-web: deps
	@missing=$$(for p in emscripten chromium pngquant optipng brotli; do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done; command -v npm >/dev/null || echo npm); missing=$$(echo $$missing); \
	$(INSTALL_MISSING)

# The other two browser engines the tests play the page in, each under Xvfb:
# Firefox, driven over WebDriver BiDi, and WebKitGTK, driven by its WebKitWebDriver through
# its MiniBrowser. Web Audio runs only with a sound device: the tests start PulseAudio with a
# sink that plays into nothing. WebKit plays through GStreamer, whose base and good plugins
# decode the game's WAV and MP3 sounds. (Xvfb is in TEST_PACKAGES.) Looked for after
# deps-web: one apt at a time.
WEB_ENGINES := firefox-esr webkit2gtk-driver gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
  pulseaudio

.PHONY: deps-web-engines
deps-web-engines: deps-web
	@missing=$$(for p in $(WEB_ENGINES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); missing=$$(echo $$missing); \
	$(INSTALL_MISSING)

web: deps-web build
	@# A build folder configured from engine/platform/web (as it once was) is started afresh.
	@grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=$(CURDIR)$$' build-emscripten/CMakeCache.txt || rm -rf build-emscripten
	emcmake cmake -S . -B build-emscripten -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
	cmake --build build-emscripten --target partygame link_checks -j $(JOBS)
	python3 tools/web/make_page.py --game game/web/page.json --wasm build-emscripten \
	  --res build/res --assets assets --out build-web --pngdiff build/tools/pngdiff/pngdiff

# One npm workspace (package.json at the top: tools/web, the page server, and tests/web, the
# browser tests), pinned by the one package-lock.json and installed with npm ci into the top's
# node_modules. deps-serve installs the server's libraries only (the tests' drivers are
# development dependencies); deps-web-tests the whole of it.
.PHONY: deps-serve deps-web-tests
deps-serve: deps-web
	npm ci --omit=dev --no-audit --no-fund
deps-web-tests: deps-web
	npm ci --no-audit --no-fund

# `make web-play HOST=0.0.0.0` serves to the local network and prints the address a phone
# opens; PORT=N another port.
HOST ?= 127.0.0.1
PORT ?= 8000
web-play: web deps-serve
	node tools/web/serve.mjs build-web $(PORT) $(HOST)

# The browser tests (tests/web): Debian's Chromium driven by playwright-core, the whole
# suite; Firefox and WebKit each a smoke suite (tests/web/engines.test.mjs). The drivers are
# pinned by the lock file; the headless executable is the reference for the scripts' lines.
test-web: web deps-web-tests deps-web-engines
	cd tests/web && node --test --test-concurrency=4 .

# The browser's figures (docs/PERFORMANCE.md): the engine's frames in WebAssembly beside the
# native benchmarks, the start, the drawing at 1080x1920, the heap over four games, the start
# on a slow phone (the lab profile), the look of the smaller pictures, and what the still
# screens cost against themselves drawn every frame.
bench-web: export NODE_PATH := /usr/share/nodejs
bench-web: web deps-web-tests
	cmake --build build-emscripten --target partygame_bench -j $(JOBS)
	node bench/web/figures.mjs
	node bench/web/still.mjs
	node bench/web/server.mjs

# Ten minutes of random touches in Chromium (bench/web/soak.mjs; SOAK_MINUTES=N for another
# length): no page error, the heaps flat, the game still answering at the end.
SOAK_MINUTES ?= 10
soak-web: web deps-web-tests
	node bench/web/soak.mjs $(SOAK_MINUTES)
