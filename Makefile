# make run   builds and starts the interpreter (tovra-command);
#            make run SCRIPT=file.r ARGS="a b" runs a script with arguments.
# make test  builds and runs every test through CTest.
# Each first installs the system packages it needs that are missing: make
# run those of the build, make test those and the test tools, make fuzz
# those and clang (scripts/install-deps).
# make bench builds Release in build-bench and runs bench/run.py (Tovra
#            beside Lua 5.4, Python 3 and Tcl 8.6; installs those first);
#            BENCH_ARGS="--runs 3 --only fib,loop" is passed on.
# make fuzz  builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz;
#            run one as build-fuzz/tests/fuzz/parse_fuzz tests/fuzz/corpus/parse,
#            or all with FUZZ_TIME=seconds each, from random seeds (what they
#            find goes into tests/fuzz/corpus with its fix).

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
SCRIPT ?=
ARGS ?=

# $(1): the package groups beyond the build's (scripts/install-deps).
define configure
	@sh scripts/install-deps $(1)
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
endef

.PHONY: run test bench fuzz

run:
	$(call configure)
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@$(BUILD_DIR)/tovra-command $(if $(SCRIPT),$(SCRIPT) $(ARGS))

# A part that does not build shows up as failing tests, and the rest is
# still tested; the build failure still fails the run.
test:
	$(call configure,test)
	@built=0; \
	cmake --build $(BUILD_DIR) -j $(JOBS) -- -k 0 || { built=1; \
	  echo "make test: the build failed; running the tests that were built"; }; \
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS); tested=$$?; \
	[ $$built -eq 0 ] && [ $$tested -eq 0 ]

BENCH_DIR ?= build-bench
BENCH_ARGS ?=
bench:
	@sh scripts/install-deps
	@sh scripts/install-bench-deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target tovra-command
	@/usr/bin/python3 bench/run.py --build $(BENCH_DIR) $(BENCH_ARGS)

FUZZ_DIR ?= build-fuzz
fuzz:
	@sh scripts/install-deps fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTOVRA_FUZZ=ON -DTOVRA_SANITIZE=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@$(if $(FUZZ_TIME),tests/fuzz/run-targets $(FUZZ_DIR) --time $(FUZZ_TIME))
