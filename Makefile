# Thin wrappers around CMake. `make run` builds the programs (not the tests)
# and starts the menu program on the bundled demo database; `make test` builds
# (plain and sanitized) and runs every test; `make fuzz` builds the fuzz
# targets with clang and runs each for FUZZ_SECONDS; `make install` puts the
# programs, the message file and the man pages under PREFIX.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= $(HOME)/.local
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: all build run install test test-plain test-asan soak bench fuzz clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the programs and the message file, not the tests.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target programs
	@bash tools/run-demo.sh $(BUILD)

# The programs, the message file and the SQLite extension in PREFIX/lib/vko
# (they find each other and the message file in the directory of the running
# program, vkotool shell the extension beside vkotool), `vko` and `vkotool`
# linked into PREFIX/bin, the man pages into PREFIX/share/man. Without
# libsqlite3-dev the extension is not built, and not installed.
PROGRAMS := vko vkotool vkoquick vkodef vkobrwse vkocopy2 vkodump vkoutil vkoinx vkolink2
install: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target programs
	mkdir -p $(PREFIX)/lib/vko $(PREFIX)/bin $(PREFIX)/share/man/man1
	for p in $(PROGRAMS); do install -m 755 $(BUILD)/bin/$$p $(PREFIX)/lib/vko/; done
	install -m 644 $(BUILD)/bin/VKOMESS.DAM $(PREFIX)/lib/vko/
	if [ -f $(BUILD)/lib/vko_sqlite.so ]; then \
	  install -m 755 $(BUILD)/lib/vko_sqlite.so $(PREFIX)/lib/vko/; \
	else echo "no vko_sqlite.so (libsqlite3-dev missing): the SQLite extension is not installed"; fi
	ln -sf ../lib/vko/vko $(PREFIX)/bin/vko
	ln -sf ../lib/vko/vkotool $(PREFIX)/bin/vkotool
	install -m 644 man/vko.1 man/vkotool.1 $(PREFIX)/share/man/man1/

# The tests are configured when they are built (VKO_TESTS), so that `make
# run` does without GoogleTest.
$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVKO_SANITIZE=ON -DVKO_TESTS=ON

test-plain: $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DVKO_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake -S . -B $(ASAN_BUILD) -DVKO_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test: test-plain test-asan

# The killed-process trials at length: 500 kills of the quick module and 500
# of the index rebuild, each followed by recovery and the check.
SOAK_TRIALS ?= 500
soak: build
	VKO_PROGRAM_DIR=$(abspath $(BUILD))/bin VKO_KILL_TRIALS=$(SOAK_TRIALS) \
	  $(BUILD)/tests/vko_killed_trials_tests

$(BENCH_BUILD)/CMakeCache.txt:
	cmake -S . -B $(BENCH_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVKO_BENCH=ON

bench: $(BENCH_BUILD)/CMakeCache.txt
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true
	sh bench/compare.sh $(BENCH_BUILD)/bin
	sh bench/pg_load.sh $(BENCH_BUILD)/bin

$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVKO_FUZZ=ON

fuzz: $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vko_fuzz
	sh fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
