/// Lets a unit test take its input and its expected values from other programs.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace test {

/// What a shell script prints when it is run in an empty folder of its own, with `input` there as
/// the file "input". A failing command fails the test.
inline std::string run_on_host(const std::string& script, std::string_view input = {}) {
    std::string folder = testing::TempDir() + "kelmo-XXXXXX";
    EXPECT_TRUE(mkdtemp(folder.data()));
    if (FILE* file = fopen((folder + "/input").c_str(), "w")) {
        if (!input.empty()) fwrite(input.data(), 1, input.size(), file);
        fclose(file);
    }

    const std::string command =
        "set -e; cd '" + folder + "'; trap 'rm -rf \"" + folder + "\"' EXIT; " + script;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char block[4096];
    while (const size_t count = fread(block, 1, sizeof block, pipe)) output.append(block, count);
    EXPECT_EQ(pclose(pipe), 0) << script;
    return output;
}

} // namespace test
