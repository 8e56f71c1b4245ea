/*
 * Turns a string such as "usb=0&lux=50" into one POST request to the simulated panel, and fails
 * the test if the answer is not 200.
 */
#include "tests/support/wires.h"

#include <gtest/gtest.h>

#include "sim/core/cpu.h"
#include "sim/core/panel.h"

void test::set(std::string_view switches) {
    const sim::Access access;
    sim::panel::Request request{.method = "POST", .path = "/set"};
    while (!switches.empty()) {
        const std::string_view one = switches.substr(0, switches.find('&'));
        const size_t equals = one.find('=');
        request.parameters.emplace(one.substr(0, equals), one.substr(equals + 1));
        // The last switch has no '&' after it, so the step is capped at what is left.
        switches.remove_prefix(std::min(one.size() + 1, switches.size()));
    }
    sim::panel::handle(request, [](const sim::panel::Response& response) {
        EXPECT_EQ(response.status, 200) << response.body;
    });
}
