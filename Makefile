# The commands of the README. CMake does the building.

settings := KERNEL OUT LOAD_ADDRESS RUN_ADDRESS KERNEL_ADDRESS RAM_SIZE \
            LZMA_LC LZMA_LP LZMA_PB LZMA_DICT_SIZE
given := $(foreach name,$(settings),$(if $(filter undefined,$(origin $(name))),,$(name)))

# Any other name on the command line goes along too, to be refused: a misspelt setting must not
# make an image for another board. A make that calls this one hands down names of its own, though.
ifeq ($(MAKELEVEL),0)
typed := $(foreach name,$(.VARIABLES),$(if $(findstring command line,$(origin $(name))),$(name)))
given := $(sort $(given) $(typed))
endif

# A value travels in the environment, unexpanded, so that neither make nor the shell reads anything
# into a file's name.
$(foreach name,$(given),$(eval override export $(name) := $$(value $(name))))
MAKEOVERRIDES :=
arguments := $(foreach name,$(given),"$(name)=$$$(name)")

sources = $(filter-out build/%,$(wildcard */*.cpp */*.c */*.h */*/*.cpp */*/*.h))

# What each command needs, by Debian's names.
image_packages := g++ cmake ninja-build g++-mips-linux-gnu liblzma-dev
run_packages := $(image_packages) libunicorn-dev
bench_packages := $(run_packages) --if-offered lzma-dev
test_packages := $(run_packages) libgtest-dev binutils xz-utils lzma-alone

# TESRUNE_WERROR=ON in the environment makes warnings errors in this build folder, until it is OFF.
werror := $(if $(TESRUNE_WERROR),-DTESRUNE_WERROR=$(TESRUNE_WERROR))

define prepare
@scripts/install-packages $($@_packages)
@test -f build/build.ninja && test -z "$(werror)" || \
    cmake -S . -B build -G Ninja --log-level=WARNING $(werror)
endef

.PHONY: run image bench test format check-format clean
.NOTPARALLEL:

run image bench:
	$(prepare)
	@cmake --build build --target tesrune-$@
	@build/tesrune-$@ $(arguments)

test:
	$(prepare)
	@cmake --build build
	@ctest --test-dir build --parallel $$(nproc) --output-on-failure --no-tests=error

format check-format:
	@scripts/install-packages clang-format
	@clang-format $(if $(filter format,$@),-i,--dry-run --Werror) $(sources)

clean:
	rm -rf build
