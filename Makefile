# The two set-up commands: `make play` and `make test`. Each installs the system packages
# it needs when run as root, or prints the exact install command and stops.

PACKAGES := cmake g++ make pkg-config python3 \
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev openjdk-17-jdk-headless \
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri \
  librsvg2-bin lame fonts-dejavu-core xvfb xauth xdotool \
  clang libclang-rt-14-dev

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps build play test test-default test-release test-asan bench clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done | tr '\n' ' '); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "These system packages are missing. Install them with:"; \
	    echo "  sudo apt-get install -y $$missing"; \
	    exit 1; \
	  fi; \
	fi

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

play: build
	./build/partygame

test: deps test-default test-release test-asan test-fuzz

test-default:
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

# The optimised build a packager makes (-O3), with the engine and game tests run in it.
test-release:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

test-asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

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
	rm -rf build build-release build-asan build-fuzz
