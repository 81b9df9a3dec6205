# make test: install what is missing, configure, build everything, run every test.
# make run:  the same build, then start the program in a prepared work folder.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run bench clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	./scripts/run-demo.sh $(BUILD)

bench: build
	./scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)
