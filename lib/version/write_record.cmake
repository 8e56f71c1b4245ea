# Writes the version record of the checkout at SOURCE to OUTPUT.

function(ask_git result fallback)
    execute_process(COMMAND git --no-optional-locks ${ARGN} WORKING_DIRECTORY ${SOURCE}
        OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE "[\"\\]" "" answer "${answer}")
    if(answer STREQUAL "")
        set(answer "${fallback}")
    endif()
    set(${result} "${answer}" PARENT_SCOPE)
endfunction()

ask_git(hash 00000000 rev-parse --verify --quiet HEAD)
string(SUBSTRING ${hash} 0 8 hash)
ask_git(branch unknown branch --show-current)
ask_git(commits 0 rev-list --count HEAD)
ask_git(changes "" status --porcelain --untracked-files=no)
ask_git(origin unknown remote get-url origin)
# The address may carry a login, which has no place in an image.
string(REGEX REPLACE "//[^/]*@" "//" origin "${origin}")
string(TIMESTAMP date "%Y-%m-%d" UTC)

set(dirty false)
if(changes)
    set(dirty true)
endif()

file(CONFIGURE OUTPUT ${OUTPUT} @ONLY CONTENT [[
#include "lib/version/version.h"

const Version* version_get() {
    static constexpr Version kVersion{
        .git_hash = "@hash@",
        .git_branch = "@branch@",
        .build_date = "@date@",
        .version = "r@commits@",
        .target = 17,
        .build_is_dirty = @dirty@,
        .firmware_origin = "Official",
        .git_origin = "@origin@",
    };
    return &kVersion;
}
]])
