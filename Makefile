# SPDX-License-Identifier: GPL-3.0-or-later
# make run  : install what is missing, build (release) and start the program
# make test : install what is missing, build with sanitizers and run every test
# make install   : build (release) and install under PREFIX (default /usr/local; DESTDIR honoured)
# make uninstall : remove what make install installed
# make package   : the Debian package build/release/vardo_<version>_<arch>.deb (dpkg-buildpackage, then lintian)
# make gallery   : draw every window in German and English into docs/ (the README's gallery)
JOBS ?= $(shell nproc)
BUILD_TEST ?= build/test
BUILD_RELEASE ?= build/release
PREFIX ?= /usr/local
# make fuzz : build the libFuzzer targets (clang) and run each for FUZZ_SECONDS, keeping new corpus entries
BUILD_FUZZ ?= build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps build test run bench clean install uninstall package fuzz gallery

all: build

deps:
	@bash scripts/setup-deps.sh

$(BUILD_TEST)/CMakeCache.txt:
	cmake -S . -B $(BUILD_TEST) -DCMAKE_BUILD_TYPE=Debug -DVARDO_SANITIZE=ON

# The release tree holds the programs only; `make test` builds the tests in its own tree.
build: deps
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF >/dev/null
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

test: deps $(BUILD_TEST)/CMakeCache.txt
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && \
	  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  QT_QPA_PLATFORM=offscreen \
	  ctest --output-on-failure -j $(JOBS)

install: build
	DESTDIR='$(DESTDIR)' bash scripts/install.sh install $(BUILD_RELEASE) $(PREFIX)

# Removes what `make install` put under the same DESTDIR and PREFIX.
uninstall:
	DESTDIR='$(DESTDIR)' bash scripts/install.sh uninstall $(BUILD_RELEASE) $(PREFIX)

# As Debian builds it (debian/rules: Debian's build flags, full hardening, in build/debian), the
# .deb, .buildinfo and .changes in the release folder; lintian must find no error, no warning and
# no informational tag (debian/vardo.lintian-overrides explains the ones that do not apply).
package: deps
	@mkdir -p $(BUILD_RELEASE)
	out=$$(cd $(BUILD_RELEASE) && pwd) && \
	  base=vardo_$$(dpkg-parsechangelog -S Version)_$$(dpkg-architecture -qDEB_HOST_ARCH) && \
	  VARDO_DEB_DESTDIR=$$out dpkg-buildpackage -b -us -uc -j$(JOBS) \
	    --buildinfo-option=-u$$out --buildinfo-file=$$out/$$base.buildinfo \
	    --changes-option=-u$$out --changes-file=$$out/$$base.changes && \
	  lintian --fail-on error,warning,info --display-info $$out/$$base.deb && \
	  echo "package: $$out/$$base.deb"

fuzz:
	@bash scripts/setup-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDO_FUZZ=ON -DVARDO_BUILD_TESTS=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_targets
	bash fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

gallery: deps
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DVARDO_BUILD_TESTS=OFF >/dev/null
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target gallery

run: build
	@bash scripts/run.sh $(BUILD_RELEASE)

clean:
	rm -rf build
