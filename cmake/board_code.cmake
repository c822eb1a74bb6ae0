# Compiling for the board. A CMake project has one compiler, the host's, so these are commands of
# our own. Each function makes a target `name`, and sets the variable `name` to its files.

find_program(CROSS_CXX mips-linux-gnu-g++ REQUIRED)
find_program(CROSS_LINKER mips-linux-gnu-ld REQUIRED)
find_program(CROSS_OBJCOPY mips-linux-gnu-objcopy REQUIRED)
find_program(CROSS_OBJDUMP mips-linux-gnu-objdump REQUIRED)
find_program(CROSS_SIZE mips-linux-gnu-size REQUIRED)

set(board_options
    -EB -march=mips32r2 -mabi=32
    -msoft-float -mno-dsp           # no core of the family has an FPU, and not all have the DSP
    -fno-pic -mno-abicalls          # linked for one address
    -G0 -ffixed-28                  # gp passes from the boot loader to the kernel untouched
    -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables
    -mno-check-zero-division        # there is no handler for the trap
    -fno-jump-tables -fno-tree-switch-conversion    # texts are the only read-only data,
    -fno-merge-constants                            # and none shares its tail with another
    -Wa,--no-pad-sections                           # code and texts follow on without gaps
    -Os -mtune=74kc ${warning_options} -I${PROJECT_SOURCE_DIR})
set(board_options.cpp -std=c++20 -fno-exceptions -fno-rtti)
set(board_options.c -x c)

# board_compile(name SOURCES file... [OPTIONS option...])
function(board_compile name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;OPTIONS")
    set(objects)
    foreach(source IN LISTS arg_SOURCES)
        cmake_path(ABSOLUTE_PATH source)
        cmake_path(GET source FILENAME file)
        cmake_path(GET source EXTENSION extension)
        set(object ${CMAKE_CURRENT_BINARY_DIR}/mips/${name}/${file}.o)
        add_custom_command(OUTPUT ${object}
            COMMAND ${CROSS_CXX} ${board_options} ${board_options${extension}} ${arg_OPTIONS}
                -MD -MF ${object}.d -c ${source} -o ${object}
            DEPENDS ${source} DEPFILE ${object}.d
            COMMENT "Compiling ${file} for the board" VERBATIM)
        list(APPEND objects ${object})
    endforeach()
    add_custom_target(${name} DEPENDS ${objects})
    set(${name} ${objects} PARENT_SCOPE)
endfunction()

# board_join(name OBJECTS file... [OPTIONS option...]): one object, still without an address.
# Its sections stay apart, for the link layout to align.
function(board_join name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OBJECTS;OPTIONS")
    set(joined ${CMAKE_CURRENT_BINARY_DIR}/mips/${name}.o)
    add_custom_command(OUTPUT ${joined}
        COMMAND ${CROSS_LINKER} --relocatable --unique ${arg_OPTIONS} ${arg_OBJECTS} -o ${joined}
        DEPENDS ${arg_OBJECTS} COMMENT "Joining ${name}.o" VERBATIM)
    add_custom_target(${name} DEPENDS ${joined})
    set(${name} ${joined} PARENT_SCOPE)
endfunction()

# board_program(name source): the raw bytes of one assembly file that runs at any address.
function(board_program name source)
    board_compile(${name}_object SOURCES ${source})
    set(program ${CMAKE_CURRENT_BINARY_DIR}/mips/${name}.bin)
    add_custom_command(OUTPUT ${program}
        COMMAND ${CROSS_OBJCOPY} -O binary --only-section=.text ${${name}_object} ${program}
        DEPENDS ${${name}_object} COMMENT "Extracting ${name}.bin" VERBATIM)
    add_custom_target(${name} DEPENDS ${program})
    set(${name} ${program} PARENT_SCOPE)
endfunction()
