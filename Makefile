# The commands of the project, each of which first installs what the machine lacks:
#   make demo    build BLAPI.dll, blctl and the reference manager, and run the whole story
#                under Wine
#   make test    build the three presets and run every test of each, the consumer tests included
#   make dist    build both Windows presets and pack build/blapi-<version>-windows.zip
#   make bench   cross-build bench/ and run every benchmark under Wine, then count the text
#                buffer's instructions under callgrind (bench/README.md)
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: demo test dist bench deps host windows windows64 format

deps:
	@sh cmake/install-deps.sh

host: deps
	cmake --preset host
	cmake --build --preset host -j $(JOBS)

windows: deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# The 64-bit tree's cross tests and its archive test use the 32-bit tree's programs as well.
windows64: deps windows
	cmake --preset windows64
	cmake --build --preset windows64 -j $(JOBS)

test: host windows windows64
	ctest --preset host -j $(JOBS)
	ctest --preset windows -j $(JOBS)
	ctest --preset windows64 -j $(JOBS)

dist: windows windows64
	cmake -DSOURCE_DIR=$(CURDIR) -DBUILD_32=$(CURDIR)/build/windows \
	  -DBUILD_64=$(CURDIR)/build/windows64 -DOUTPUT_DIR=$(CURDIR)/build -P cmake/make-dist.cmake

# The main job: the reference manager driven by blctl under Wine, step by step (tools/demo).
demo: windows
	sh tools/demo/demo.sh build/windows

# The benchmarks run one after the other, in a Wine prefix of their own
# (build/windows/bench-wineprefix), which the first run creates; then, where valgrind is
# installed, the text buffer's instruction counts from the host build without sanitizers
# (build/host-plain).
bench: deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS) --target run_benchmarks
	cmake --preset host-plain
	cmake --build --preset host-plain -j $(JOBS) --target run_instruction_counts

format:
	find include src tools tests bench \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 \
	  | xargs -0 clang-format -i
