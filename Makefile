# make run   builds and starts one edition, tovra-command unless
#            EDITION=view (pro, view-full, view-lite...) names another; it
#            builds only that edition and the tools its build runs.
#            make run SCRIPT=file.r ARGS="a b" runs a script with arguments,
#            run in the directory make was started in (before any -C), so
#            a relative SCRIPT or ARGS is taken from there.
# make test  builds everything and runs every test through CTest.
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
EDITION ?= command
SCRIPT ?=
ARGS ?=
# Where the user started make: the shell's PWD, unless it does not exist.
START_DIR := $(if $(and $(PWD),$(wildcard $(PWD)/.)),$(PWD),$(CURDIR))

# $(1): the package groups beyond the build's (scripts/install-deps).
define configure
	@sh scripts/install-deps $(1)
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
endef

.PHONY: run test bench fuzz

# The interpreter runs as the terminal's foreground job on its own
# (scripts/run-in-foreground), so the Ctrl+C it takes as escape does not
# reach make as well.
run:
	$(call configure)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tovra-$(EDITION)
	@cd "$(START_DIR)" && /usr/bin/python3 "$(CURDIR)/scripts/run-in-foreground" \
	  "$(abspath $(BUILD_DIR))/tovra-$(EDITION)" $(if $(SCRIPT),"$(SCRIPT)" $(ARGS))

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
	  -DTOVRA_FUZZ=ON -DTOVRA_SANITIZE=ON -DTOVRA_RESOLVED_FORM=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@$(if $(FUZZ_TIME),tests/fuzz/run-targets $(FUZZ_DIR) --time $(FUZZ_TIME))
