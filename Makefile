# Entry points for people and CI. Each target installs what it needs first.
JOBS ?= $(shell nproc)
CMAKE_GENERATOR ?= Ninja

PREFIX ?= /usr/local
# The OpenGL tests (the render program) need a display: a virtual one with Mesa's software
# renderer where available; elsewhere they skip and say so.
XVFB ?= $(if $(shell command -v xvfb-run),xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb,)
# The library `make run` opens: empty means the project's own designs, which the build writes
# (build/run/designs), with the real files of other programs in ../shared/samples beside them
# where that folder exists; SAMPLES=folder opens that folder instead.
SAMPLES ?=
# The test and fuzz-check builds treat a warning in the project's own code as an error, as CI
# does; WERROR=OFF keeps warnings as warnings (a compiler newer than CI's may add some).
WERROR ?= ON

.PHONY: deps build install run sample-previews layering test tsan bench fuzz fuzz-build fuzz-check measure-build clean

deps:
	bash scripts/install-deps.sh

# Optimised build of everything, benchmarks included.
build: deps
	cmake -S . -B build/release -G $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCH=ON -DQM_BUILD_TESTS=OFF
	cmake --build build/release -j $(JOBS)

# The application, the design-file programs, the thumbnailer entry and the design MIME types
# under PREFIX, from the same build as `make run` (build/run: optimised, no tests, no benchmarks).
install: deps
	bash scripts/build-app.sh "$(CURDIR)" "$(JOBS)"
	cmake --install build/run --prefix "$(PREFIX)"

# Builds only the application (no tests, no benchmarks), installs it into build/prefix and
# starts it on a library of sample designs in a profile of its own; without a display it saves
# screenshots into build/screenshots instead.
run:
	@bash scripts/install-deps.sh
	@bash scripts/run-app.sh "$(CURDIR)" "$(SAMPLES)" "$(JOBS)"

# The thumbnail, preview card and metadata of every sample design (the project's own, or the
# machine files of SAMPLES=folder), made by the installed design-file programs.
sample-previews: deps
	$(MAKE) install PREFIX="$(CURDIR)/build/prefix"
	bash scripts/sample-previews.sh "$(CURDIR)/build/prefix" build/samples "$(if $(SAMPLES),$(SAMPLES)/machine-files,$(CURDIR)/build/run/designs)"

# No library includes a library above it, nor an application area an area above it (the
# orders are in scripts/check-layering.py); then the check itself catches planted includes.
layering:
	python3 scripts/check-layering.py
	python3 scripts/test-check-layering.py

# The library order, then every test, built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Line tables (-g1) are all the sanitizers need for their stack traces and cost far less to
# compile and link than -g.
test: deps layering
	cmake -S . -B build/asan -G $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
	      -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DQM_SANITIZE=ON -DQM_WERROR=$(WERROR)
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	      ctest -j $(JOBS) --output-on-failure --timeout 600 -LE '^display$$'
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	      $(XVFB) ctest --output-on-failure --timeout 600 -L '^display$$'

# The services that run work on threads of their own (the thumbnail service, the library
# store and scanner, the density cache), built and run with ThreadSanitizer. Qt and GLib are
# not instrumented, so tests that drive Qt's own thread pool or network stack stay out.
tsan: deps
	cmake -S . -B build/tsan -G $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	      -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DQM_TSAN=ON
	cmake --build build/tsan -j $(JOBS) --target qm_test_render qm_test_library qm_test_production
	TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/qm_test_render --gtest_filter='Thumbnail*:CPUStitchRenderer*:CapsuleRasterizer*' --gtest_brief=1
	TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/qm_test_library --gtest_brief=1
	TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/qm_test_production --gtest_filter='Density*' --gtest_brief=1

bench: build
	bash scripts/run-benchmarks.sh build/release

# libFuzzer targets (clang), built with the clang the install script brings. Run one with:
# build/fuzz/fuzz/qm_fuzz_<name> [fuzz/seeds/<name>] -max_total_time=60
fuzz:
	bash scripts/install-deps.sh --fuzz
	$(MAKE) fuzz-build

# The fuzz targets built optimised for fuzzing, without installing anything.
fuzz-build:
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DQM_BUILD_FUZZ=ON -DQM_BUILD_TESTS=OFF
	cmake --build build/fuzz -j $(JOBS) --target qm_fuzz

# CI's check that every fuzz target still compiles and links with that clang: unoptimised and
# without debug information, which costs a fraction of the fuzzing build. Each target then
# runs for a few seconds (FUZZ_SECONDS), so one that stops at its first input fails.
FUZZ_SECONDS ?= 5
fuzz-check:
	bash scripts/install-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzzcheck -G $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	      -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DCMAKE_C_FLAGS_DEBUG="-O0 -g0" -DQM_BUILD_FUZZ=ON -DQM_BUILD_TESTS=OFF \
	      -DQM_WERROR=$(WERROR)
	cmake --build build/fuzzcheck -j $(JOBS) --target qm_fuzz
	bash scripts/run-fuzz-smoke.sh build/fuzzcheck $(FUZZ_SECONDS)

# How long a cold `make test` build takes on a new machine: clones the committed HEAD into a
# temporary folder and builds it with no compiler cache, then prints the wall time, the CPU
# seconds and the build folder's size. MEASURE_ARGS passes options, e.g. --cores 0,1 (two
# pinned cores), --fuzz (also the fuzz check), --tests (also run the tests: a whole CI run),
# --target qm_test_generation (one part only).
measure-build:
	bash scripts/measure-build.sh $(MEASURE_ARGS)

clean:
	rm -rf build
