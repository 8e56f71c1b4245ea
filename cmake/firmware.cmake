# What is made from all modules together.

get_property(firmware_modules GLOBAL PROPERTY KELMO_FIRMWARE_MODULES)

get_property(module_list GLOBAL PROPERTY KELMO_MODULE_LIST)
list(JOIN module_list "\n" module_list)
file(CONFIGURE OUTPUT modules.txt CONTENT "${module_list}\n" @ONLY)

if(NOT KELMO_HOST)
    list(TRANSFORM firmware_modules REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE archives)
    add_custom_target(size ALL
        COMMAND ${PYTHON} ${PROJECT_SOURCE_DIR}/tools/firmware_size.py ${archives}
        DEPENDS ${firmware_modules}
        COMMENT "Measuring the firmware's own modules"
        USES_TERMINAL)
    return()
endif()

# The board: every model, and with them the implementation of platform/.
get_property(simulator_modules GLOBAL PROPERTY KELMO_SIMULATOR_MODULES)
add_library(kelmo_board SHARED sim/board.cpp)
target_link_libraries(kelmo_board PRIVATE ${simulator_modules})
target_link_options(kelmo_board PRIVATE LINKER:-z,defs)
add_dependencies(kelmo_board factory_card kelmo-updater-stage)

# An image that the simulator loads afresh at each reset; `tables` holds its start tables.
function(firmware_image name tables)
    set(exports ${PROJECT_SOURCE_DIR}/cmake/firmware.map)
    add_library(${name} MODULE
        $<TARGET_OBJECTS:boot> $<TARGET_OBJECTS:libc> $<TARGET_OBJECTS:${tables}>)
    set_target_properties(${name} PROPERTIES PREFIX "" LINKER_LANGUAGE CXX LINK_DEPENDS ${exports})
    target_link_libraries(${name} PRIVATE boot libc ${tables} ${ARGN} kelmo_board)
    target_link_options(${name} PRIVATE
        LINKER:--version-script=${exports} LINKER:-z,defs LINKER:-z,now)
    wrap_symbols(${name} PRIVATE ${KELMO_WRAPPED_HEAP} ${KELMO_WRAPPED_STDIO} ${KELMO_WRAPPED_EXITS})
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${PROJECT_SOURCE_DIR}/tools/check_imports.sh $<TARGET_FILE:${name}>)
endfunction()

firmware_image(firmware start_tables ${firmware_modules})

find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_executable(kelmo-sim sim/main.cpp sim/command_line.cpp sim/panel_server.cpp)
target_link_libraries(kelmo-sim PRIVATE own_code kelmo_board PkgConfig::HTTPLIB ${CMAKE_DL_LIBS})
add_dependencies(kelmo-sim firmware)

firmware_image(bare_firmware bare_tables)
