/*
 * Holds the board's parts in the order of their adoption, and the one set of options.
 */
#include "sim/core/part.h"

#include <vector>

#include "sim/core/options.h"

namespace sim {
namespace {

std::vector<std::unique_ptr<Part>> parts;

} // namespace

void detail::adopt(std::unique_ptr<Part> part) {
    parts.push_back(std::move(part));
}

void for_each_part(const std::function<void(Part&)>& visit) {
    for (const auto& part : parts) visit(*part);
}

// Removes parts from the back one by one, since `clear` promises no order.
void dismantle_board() {
    while (!parts.empty()) parts.pop_back();
}

Options& options() {
    static Options instance;
    return instance;
}

} // namespace sim
