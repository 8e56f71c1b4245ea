#pragma once

#include <chrono>
#include <cstdio>

namespace bench {

/// The real seconds that `work` takes.
template <class Work>
double seconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>{std::chrono::steady_clock::now() - start}.count();
}

/// To the host's stdout, even from a firmware thread.
inline void report(const char* figure, double value) {
    std::fprintf(stdout, "%s=%g\n", figure, value);
}

} // namespace bench
