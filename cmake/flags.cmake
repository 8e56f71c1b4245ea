option(KELMO_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
option(KELMO_FUZZ "Instrument the firmware for libFuzzer; only fuzz_test can be linked" OFF)
option(KELMO_DEBUG "Build for a debugger: -Og and full debug information" OFF)

if(CMAKE_CROSSCOMPILING)
    set(KELMO_HOST OFF)
else()
    set(KELMO_HOST ON)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)

# Debian's own, which sees the python3-* packages whatever comes first on PATH.
set(PYTHON /usr/bin/python3)

# The debug information names the checkout's files relative to its root: "./build/release" is the
# folder that a unit was compiled in, and "./build/release/../../lib/..." its source. ccache hands
# the compiler paths relative to the checkout, and hashes the working folder after this mapping, so
# all checkouts on a machine share their cache entries while each object names its own checkout.
add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} ${CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

add_compile_options(-ffunction-sections -fdata-sections)
if(NOT KELMO_HOST)
    add_compile_options(-Os)
else()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fno-semantic-interposition -fcf-protection=none -fstack-clash-protection)
    add_link_options(-fuse-ld=mold -Wl,--gc-sections)
    # Line tables are enough for the call stacks of a crash; a debugger wants types, locals and macros.
    if(KELMO_DEBUG)
        add_compile_options(-g3)
    else()
        add_compile_options(-g1)
    endif()
    if(KELMO_SANITIZE)
        set(sanitizers -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all)
        add_compile_options(-Og -fno-omit-frame-pointer ${sanitizers})
        add_link_options(${sanitizers})
    elseif(KELMO_DEBUG)
        add_compile_options(-Og -fno-omit-frame-pointer)
    else()
        add_compile_options(-O2)
    endif()
endif()

# All of our own code.
add_library(own_code INTERFACE)
target_include_directories(own_code INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(own_code INTERFACE
    -Wall -Wextra -Werror -Wno-missing-field-initializers
    # GCC 12 raises these three on correct uses of the standard containers.
    -Wno-restrict -Wno-maybe-uninitialized -Wno-stringop-overread)

# Whatever runs on the microcontroller. Its heap hands out zeroed, 8-aligned blocks, which the
# compiler must not second-guess.
add_library(firmware_code INTERFACE)
target_include_directories(firmware_code INTERFACE
    ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/targets/q17)
target_compile_options(firmware_code INTERFACE
    -U_FORTIFY_SOURCE -fno-builtin-malloc -fno-builtin-calloc -fno-builtin-realloc
    "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti;-fno-threadsafe-statics;-faligned-new=8>"
    # A unique symbol would keep the image loaded across a reset.
    $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-fno-gnu-unique>)

# The C library calls that the firmware takes over, in lib/libc.
set(KELMO_WRAPPED_HEAP malloc calloc realloc free strdup strndup)
set(KELMO_WRAPPED_STDIO printf vprintf puts putchar putc fflush fgetc getc getchar)
set(KELMO_WRAPPED_EXITS abort __assert_fail __cxa_atexit)
