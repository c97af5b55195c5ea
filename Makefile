# SPDX-License-Identifier: GPL-3.0-or-later
# make run  : install what is missing, build (release) and start the program
# make test : install what is missing, build with sanitizers and run every test
# make install   : build (release) and install under PREFIX (default /usr/local; DESTDIR honoured)
# make uninstall : remove what make install installed
# make package   : build (release) and make the Debian package build/release/vardo_<version>_<arch>.deb
JOBS ?= $(shell nproc)
BUILD_TEST ?= build/test
BUILD_RELEASE ?= build/release
PREFIX ?= /usr/local
# make fuzz : build the libFuzzer targets (clang) and run each for FUZZ_SECONDS, keeping new corpus entries
BUILD_FUZZ ?= build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps build test run bench clean install uninstall package fuzz

all: build

deps:
	@bash scripts/setup-deps.sh

$(BUILD_TEST)/CMakeCache.txt:
	cmake -S . -B $(BUILD_TEST) -DCMAKE_BUILD_TYPE=Debug -DVARDO_SANITIZE=ON

$(BUILD_RELEASE)/CMakeCache.txt:
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD_RELEASE)/CMakeCache.txt
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

test: deps $(BUILD_TEST)/CMakeCache.txt
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && \
	  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  QT_QPA_PLATFORM=offscreen \
	  ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD_RELEASE) --prefix $(PREFIX)
	@# The desktop's caches of menu entries, file types and icons (only for a live system).
	@if [ -z "$(DESTDIR)" ]; then \
	  command -v update-desktop-database >/dev/null && update-desktop-database -q $(PREFIX)/share/applications || true; \
	  command -v update-mime-database >/dev/null && update-mime-database $(PREFIX)/share/mime || true; \
	  command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t $(PREFIX)/share/icons/hicolor || true; \
	fi

uninstall:
	@test -f $(BUILD_RELEASE)/install_manifest.txt || { echo "uninstall: nothing installed from $(BUILD_RELEASE)"; exit 1; }
	xargs -d '\n' rm -f -- < $(BUILD_RELEASE)/install_manifest.txt

package: build
	cd $(BUILD_RELEASE) && cpack -G DEB

fuzz:
	@bash scripts/setup-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDO_FUZZ=ON -DVARDO_BUILD_TESTS=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets
	bash fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

run: build
	@bash scripts/run.sh $(BUILD_RELEASE)

clean:
	rm -rf build
