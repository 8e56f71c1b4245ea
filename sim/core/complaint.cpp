/*
 * Prints each distinct text once and keeps it; the same list serves as the duplicate check and as
 * the record handed to callers.
 */
#include "sim/core/complaint.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

std::vector<std::string> said;

} // namespace

void complain(const std::string& text) {
    if (std::find(said.begin(), said.end(), text) != said.end()) return;
    said.push_back(text);
    std::fprintf(stderr, "kelmo-sim: %s\n", text.c_str());
}

const std::vector<std::string>& complaints() {
    return said;
}

} // namespace sim
