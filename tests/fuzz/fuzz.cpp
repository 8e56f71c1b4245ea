/*
 * Feeds sample inputs to a parser and checks that it gives its memory back. `exercise` runs the
 * seeds, then the findings kept for the current test, and in a `KELMO_FUZZ` build hands both to
 * the engine, which does not return. Seeds are read whole from host files, under `sim::Access`.
 */
#include "tests/fuzz/fuzz.h"

#include <filesystem>
#include <fstream>

#include "sim/core/state_folder.h"

namespace fuzz {
namespace {

std::string host_file(const std::string& path) {
    const sim::Access host;
    std::ifstream file{path, std::ios::binary};
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>{file}, {}};
}

std::vector<std::string> files_in(const std::string& folder) {
    const sim::Access host;
    std::vector<std::string> contents;
    // With an error code a missing folder does not throw but gives an empty loop, so a test
    // without findings needs no folder.
    std::error_code no_folder;
    for (const auto& entry : std::filesystem::directory_iterator{folder, no_folder}) {
        contents.push_back(host_file(entry.path()));
    }
    return contents;
}

} // namespace

void exercise(const std::vector<std::string>& seeds, const Parser& parse) {
    // The final slash matters to `run_engine`, which uses the path as a prefix for saved inputs
    // and takes the test's name from its parent.
    const std::string findings = std::string{SOURCE_FOLDER "tests/fuzz/findings/"} +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 '/';
    for (const std::string& input : seeds) parse(byte_view(input));
    for (const std::string& input : files_in(findings)) parse(byte_view(input));
#ifdef KELMO_FUZZ
    run_engine(seeds, findings, parse);
#endif
}

Parser without_leaks(Parser parse) {
    return [parse = std::move(parse)](ByteView input) {
        // The first run may fill caches and grow buffers that are kept.
        size_t free_before = 0;
        for (int run = 0; run < 2; ++run) {
            free_before = memmgr_get_free_heap();
            parse(input);
            // Only a parser that loses memory in both runs crashes: a buffer kept by the first is
            // not allocated again by the second.
            if (memmgr_get_free_heap() >= free_before) return;
        }
        vesk_crash("The parser leaks");
    };
}

std::string source_file(const std::string& path) {
    return host_file(SOURCE_FOLDER + path);
}

std::string card_file(const std::string& path) {
    return host_file(sim::build_path("card_root") + path);
}

std::string output_of(const std::string& command) {
    // Each call overwrites the same file, so it is read back at once. The parentheses make the
    // redirection cover a whole pipeline.
    const std::string file = sim::state_path("seed");
    EXPECT_EQ(std::system(("cd '" SOURCE_FOLDER "' && (" + command + ") > '" + file + "'").c_str()),
              0);
    return host_file(file);
}

} // namespace fuzz
