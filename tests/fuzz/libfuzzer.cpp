/// Runs libFuzzer inside a firmware thread, on code that GCC has instrumented.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim/core/part.h"
#include "sim/core/state_folder.h"
#include "tests/fuzz/fuzz.h"

namespace {

[[gnu::used, gnu::section("__libfuzzer_extra_counters")]] uint8_t counters[1 << 16];

/// Open while the engine itself runs, which keeps it off the firmware's heap.
std::optional<sim::Access> host;
const fuzz::Parser* parser = nullptr;

int run_one(const uint8_t* data, size_t size) {
    host.reset();
    (*parser)({data, size});
    host.emplace();
    test::clear_log();
    return 0;
}

/// The engine saves the input when the process aborts, not when the firmware resets.
struct AbortOnStop : sim::Part {
    void on_stop(bool) override { std::abort(); }
};

} // namespace

extern "C" {

int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*callback)(const uint8_t*, size_t));

/// GCC reports blocks in a form that libFuzzer no longer takes, so they are counted here.
void __wrap___sanitizer_cov_trace_pc() {
    const auto block = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    uint8_t& counter = counters[(block ^ block >> 16) % sizeof counters];
    if (!host && counter < UINT8_MAX) ++counter;
}

void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}

} // extern "C"

void fuzz::run_engine(const std::vector<std::string>& seeds, const std::string& findings,
                      const Parser& parse) {
    host.emplace();
    parser = &parse;
    test::lift_time_limit();
    sim::add<AbortOnStop>();

    // Kept in the build folder, so that each run goes on from the last.
    const std::string corpus = sim::build_path("corpus") + '/' +
                               std::filesystem::path{findings}.parent_path().filename().string();
    std::filesystem::create_directories(corpus);
    std::filesystem::create_directories(findings);
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream{corpus + "/seed" + std::to_string(i), std::ios::binary} << seeds[i];
    }

    const char* const seconds = std::getenv("KELMO_FUZZ_SECONDS");
    std::vector<std::string> words{
        "fuzz",
        corpus,
        std::string{"-max_total_time="} + (seconds ? seconds : "30"),
        "-max_len=16384",
        "-timeout=25",
        "-artifact_prefix=" + findings,
        "-verbosity=0",
        "-handle_segv=0",
        "-print_final_stats=1",
        "-detect_leaks=0",
    };
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    int count = static_cast<int>(arguments.size());
    char** list = arguments.data();

    // The engine ends with `exit`, and the board cannot be taken apart from inside.
    std::atexit([] { _exit(EXIT_SUCCESS); });
    std::exit(LLVMFuzzerRunDriver(&count, &list, run_one));
}
