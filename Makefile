# make test: install what is missing, configure, build everything, run every test; then the same
#            suite once more built with AddressSanitizer and UBSan (build-asan), and each fuzz
#            target for FUZZ_SMOKE_SECONDS from its seed corpus (build-fuzz, clang).
# make fuzz: the fuzz targets for FUZZ_SECONDS each.
# make run:  the same build, then start the program in a prepared work folder.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SMOKE_SECONDS ?= 30
FUZZ_SECONDS ?= 600

# Any sanitizer report but a leak ends the program with an error. Each test runs through
# tests/sanitized-run.sh, which collects every report of the test and of the programs it starts
# and fails the test for each one, and for a report left empty or cut short, but forgives a leak
# whose stack holds no frame of ours and passes through a library listed in
# tests/lsan-suppressions.txt.
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: deps configure build test unit-test sanitize-test fuzz-build fuzz-smoke fuzz run bench clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: unit-test sanitize-test fuzz-smoke

unit-test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sanitize-test: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTA_SANITIZE=ON \
		-DCORVANTA_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTA_FUZZ=ON \
		-DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

fuzz-smoke: fuzz-build
	./scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

fuzz: fuzz-build
	./scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

run: build
	./scripts/run-demo.sh $(BUILD)

bench: build
	./scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
