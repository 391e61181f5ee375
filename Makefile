# Entry points. Each target installs the Debian packages it needs first (as root).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: pitch-accuracy deps configure build run test bench fuzz format clean

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The standalone app: the plug-in in its own window with audio/MIDI device settings.
run: build
	./$(BUILD_DIR)/Tavelorn_artefacts/Release/Standalone/Tavelorn

# The editor tests read the primary display's size; a virtual screen large enough for the
# 200 % window lets every scale case run without a real one.
test: build
	./scripts/check-format.sh
	cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 2560x1600x24" ctest --output-on-failure -j$(JOBS)
	./scripts/check-artefacts.sh $(BUILD_DIR)
	./scripts/pluginval.sh $(BUILD_DIR)
	./scripts/sanitizer-tests.sh $(BUILD_DIR)-asan
	./scripts/fuzz.sh 12 $(BUILD_DIR)-asan
	./scripts/thread-sanitizer-tests.sh $(BUILD_DIR)-tsan

bench: build
	./$(BUILD_DIR)/bench/TavelornBench --benchmark_counters_tabular=true

# The pitch tracker's per-recording accuracy table on both bass sets.
pitch-accuracy: build
	./$(BUILD_DIR)/tests/TavelornCoreTests --gtest_filter='PitchAccuracy.*'

# Longer fuzzing by hand: make fuzz FUZZ_SECONDS=3600
FUZZ_SECONDS ?= 600
fuzz: deps
	./scripts/fuzz.sh $(FUZZ_SECONDS) $(BUILD_DIR)-asan

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf $(BUILD_DIR)
