# The commands of the project, each of which first installs what the machine lacks:
#   make demo    build BLAPI.dll, blctl and the reference manager, and run the whole story
#                under Wine
#   make test    build the presets (host, fuzz, host-plain, windows, windows64) and run every
#                test of each, the consumer tests and the fuzzers' corpora included; goes on
#                past a failing preset and names every one that failed at the end
#   make dist    build what the zip holds (the DLLs, blctl, the reference manager, the case runner)
#                for both architectures and pack build/blapi-<version>-windows.zip
#   make bench   cross-build bench/ and run every benchmark under Wine, then count the text
#                buffer's instructions under callgrind (bench/README.md)
#   make fuzz    run each fuzzer for FUZZ_SECONDS (default 60) and add what it finds to its corpus
#                (tests/fuzz/README.md)
JOBS := $(shell nproc 2>/dev/null || echo 2)
# No "Entering directory" / "Leaving directory" lines from the builds' own makes: the flag reaches
# them through the environment, past cmake --build.
MAKEFLAGS += --no-print-directory
FUZZ_SECONDS ?= 60

.PHONY: demo test dist bench deps host windows windows64 format fuzz fuzz-build host-plain

deps:
	@sh cmake/install-deps.sh

# The builds of the presets, one rule: each configures its preset and builds it. fuzz-build is the
# fuzz preset (make fuzz runs the fuzzers); the 64-bit tree's cross tests and its archive test use
# the 32-bit tree's programs as well, so windows64 comes after windows. The fuzz preset is the
# fuzzers' build (clang, libFuzzer), host-plain the build without sanitizers that memcheck runs.
PRESET_BUILDS := host windows windows64 fuzz-build host-plain
$(PRESET_BUILDS): deps
	cmake --preset $(@:-build=)
	cmake --build --preset $(@:-build=) -j $(JOBS)
windows64: windows

# Every preset is built and tested even when an earlier one fails; the 64-bit tree comes after
# the 32-bit one, whose programs its cross tests and archive test take. The two Windows trees are
# built one after the other and then tested at once: each runs its tests in Wine prefixes of its
# own, and most of their time is spent waiting for managers and programs, so the two runs side by
# side take little longer than one. Each tree's ctest output goes to build/<preset>/ctest.log and
# is shown whole when that run ends.
HOST_PRESETS := host fuzz host-plain
WINE_PRESETS := windows windows64
PRESETS := $(HOST_PRESETS) $(WINE_PRESETS)
test: deps
	@failed=""; \
	for preset in $(HOST_PRESETS); do \
	  cmake --preset $$preset && cmake --build --preset $$preset -j $(JOBS) \
	    && ctest --preset $$preset -j $(JOBS) || failed="$$failed $$preset"; \
	done; \
	built=""; \
	for preset in $(WINE_PRESETS); do \
	  cmake --preset $$preset && cmake --build --preset $$preset -j $(JOBS) \
	    && built="$$built $$preset" || failed="$$failed $$preset"; \
	done; \
	for preset in $$built; do \
	  echo "ctest --preset $$preset: running; its output follows when it ends"; \
	  ctest --preset $$preset -j $(JOBS) >build/$$preset/ctest.log 2>&1 & \
	  eval "ctest_$$preset=$$!"; \
	done; \
	for preset in $$built; do \
	  eval "wait \$$ctest_$$preset" || failed="$$failed $$preset"; \
	  echo "ctest --preset $$preset:"; cat build/$$preset/ctest.log; \
	done; \
	if [ -n "$$failed" ]; then echo "make test: failing presets:$$failed" >&2; exit 1; fi; \
	echo "make test: every preset passed"

# Only the programs the zip holds are built, no test program; BLAPI's target makes the import
# libraries too, and configuring writes the packages' files.
DIST_TARGETS := BLAPI blctl reference-manager run-cases
dist: deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS) --target $(DIST_TARGETS)
	cmake --preset windows64
	cmake --build --preset windows64 -j $(JOBS) --target $(DIST_TARGETS)
	cmake -DSOURCE_DIR=$(CURDIR) -DBUILD_32=$(CURDIR)/build/windows \
	  -DBUILD_64=$(CURDIR)/build/windows64 -DOUTPUT_DIR=$(CURDIR)/build -P cmake/make-dist.cmake

fuzz: fuzz-build
	sh tests/fuzz/explore.sh build/fuzz/bin $(FUZZ_SECONDS)

# The main job: the reference manager driven by blctl under Wine, step by step (tools/demo). Builds
# only the programs the demo runs.
DEMO_TARGETS := BLAPI blctl reference-manager
demo: deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS) --target $(DEMO_TARGETS)
	sh tools/demo/demo.sh build/windows

# The benchmarks run one after the other, in a Wine prefix of their own
# (build/windows/bench-wineprefix), which the first run creates; then, where valgrind is
# installed, the text buffer's instruction counts from the host build without sanitizers
# (build/host-plain); then one closing table of the headline figures. The builds' own output goes
# to build/bench-build.log, shown only when a step fails.
BENCH_LOG := build/bench-build.log
BENCH_SUMMARY := $(CURDIR)/build/bench-summary.tsv
bench_quietly = $(1) >>$(BENCH_LOG) 2>&1 || { cat $(BENCH_LOG); exit 1; }
bench: deps
	@mkdir -p build && : >$(BENCH_LOG)
	@$(call bench_quietly,cmake --preset windows)
	@$(call bench_quietly,cmake --build --preset windows -j $(JOBS) --target bench_programs)
	@sh build/windows/bench/run_benchmarks.sh $(BENCH_SUMMARY)
	@$(call bench_quietly,cmake --preset host-plain)
	@$(call bench_quietly,cmake --build --preset host-plain -j $(JOBS) --target bench_text_counts)
	@echo
	@BLAPI_BENCH_SUMMARY=$(BENCH_SUMMARY) sh bench/text_buffer/count_instructions.sh \
	  build/host-plain/bin/bench_text_counts
	@sh bench/closing_table.sh $(BENCH_SUMMARY)

format: deps
	find include src tools tests bench \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 \
	  | xargs -0 clang-format -i
