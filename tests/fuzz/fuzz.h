/// A fuzz target is a firmware test that starts what its parser needs and then calls `exercise`.
///
/// An input that `./dev fuzz` finds is written to `findings/<test name>/`. Mend the fault and
/// commit the file: from then on it is a regression case.
#pragma once

#include <string>
#include <vector>

#include "lib/bytes/bytes.h"
#include "tests/support/firmware_test.h"

namespace fuzz {

using Parser = std::function<void(ByteView input)>;

/// Gives `parse` the seeds and the earlier findings and, in the fuzzing build, their mutations.
void exercise(const std::vector<std::string>& seeds, const Parser& parse);

/// The same parser, made to crash if it leaves anything on the heap.
Parser without_leaks(Parser parse);

/// Host files as seeds: from the repository, from the factory card, or made by a shell command.
std::string source_file(const std::string& path);
std::string card_file(const std::string& path);
std::string output_of(const std::string& command);

/// Runs libFuzzer for the time that KELMO_FUZZ_SECONDS gives, and ends the process.
[[noreturn]] void run_engine(const std::vector<std::string>& seeds, const std::string& findings,
                             const Parser& parse);

} // namespace fuzz
