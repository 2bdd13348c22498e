# make run   builds and starts the game
# make test  builds everything and runs every test
# make package  builds the Debian package, $(BUILD)/molarion_<version>_amd64.deb
# make web-lab  builds the lab as WebAssembly for node, $(BUILD)/wasm/molarion-lab.js
# make web      builds the game's page for browsers in $(BUILD)/web; scripts/serve-web serves it
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CTEST_FLAGS ?=

.PHONY: run test build configure setup clean bench package web-lab web

setup:
	@scripts/setup --check || scripts/setup

# Configured when the folder is new, and again whenever CMAKE_FLAGS are
# given: a folder configured earlier without them (warnings as errors off,
# say) takes them now instead of keeping its old cache.
configure: setup
	@if [ ! -f $(BUILD)/CMakeCache.txt ] || [ -n "$(CMAKE_FLAGS)" ]; then \
	  cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS); fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/molarion

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

package: build
	cmake --build $(BUILD) --target package

web-lab: setup
	JOBS=$(JOBS) scripts/web-build $(BUILD)/wasm molarion-lab

web: setup
	JOBS=$(JOBS) scripts/web-build $(BUILD)/wasm web
	rm -rf $(BUILD)/web
	cp -r $(BUILD)/wasm/page $(BUILD)/web

bench: build
	$(BUILD)/bench/molarion_bench

clean:
	rm -rf $(BUILD)
