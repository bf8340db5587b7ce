# make run  - install what is missing, build, open the Korvane window
# make test - install what is missing, build, run every test
# make test-sanitize - the C++ test suites built and run under AddressSanitizer and
#                      UndefinedBehaviorSanitizer (leak checking on) in build-asan
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# CI builds warning-free or not at all.
ifeq ($(CI),true)
CMAKE_FLAGS += -DKORVANE_WERROR=ON
endif

SANITIZE_BUILD_DIR ?= build-asan
# The C++ test programs; the page, the browser and window tests and the WebAssembly codec are
# left out of the sanitizer build, and so are the memory hand-back tests, which measure glibc's
# heap that the sanitizer's allocator replaces.
SANITIZE_TARGETS := korvane_core_tests korvane_fw_tests korvane_codec_tests
SANITIZE_SKIP := ^(smoke|bridge)[.]|^ui_vitest$$|^codec_wasm_node$$|^include_direction$$|^korvane_memory_tests_NOT_BUILT$$
# At -O1, as is usual for sanitizer builds: instrumented code takes about 60 % of the time to
# compile that it takes at -O3, which saves more than the slower tests cost. GCC's
# maybe-uninitialized analysis depends on the optimisation and the instrumentation, and at
# -O1 it reports a moved empty std::optional<std::string>; the build at -O3 keeps the warning.
SANITIZE_OPT := -O1 -DNDEBUG -Wno-maybe-uninitialized
# Both sanitizers stop the test at the first report; leaks are reported when a test exits.
SANITIZE_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: all deps configure build run test test-sanitize bench clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/korvane

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKORVANE_ASAN=ON \
		-DCMAKE_CXX_FLAGS_RELEASE='$(SANITIZE_OPT)' -DCMAKE_C_FLAGS_RELEASE='$(SANITIZE_OPT)' -DKORVANE_WERROR=ON -DKORVANE_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS) --target $(SANITIZE_TARGETS)
	$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_BUILD_DIR) --output-on-failure -j $(JOBS) \
		-LE 'browser|page|webkit' -E '$(SANITIZE_SKIP)'

bench: build
	@for b in $(BUILD_DIR)/bench/korvane_*_bench; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR)
