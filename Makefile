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

.PHONY: run image bench test format check-format clean configure
.NOTPARALLEL:

run image bench: configure
	@cmake --build build --target tesrune-$@
	@build/tesrune-$@ $(arguments)

test: configure
	@cmake --build build
	@ctest --test-dir build --parallel $$(nproc) --output-on-failure --no-tests=error

format check-format:
	@scripts/install-packages clang-format
	@clang-format $(if $(filter format,$@),-i,--dry-run --Werror) $(sources)

clean:
	rm -rf build

configure:
	@scripts/install-packages
	@test -f build/build.ninja || cmake -S . -B build -G Ninja --log-level=WARNING
