/// The co-processor link for firmware unit tests. The test must link the module `intercom`.
#pragma once

#include "applications/services/intercom/intercom.h"
#include "sim/coprocessor/coprocessor.h"
#include "tests/support/firmware_test.h"

namespace test {

inline IntercomStatus link_status(Intercom* intercom) {
    return vesk::value_of<IntercomStatus>(intercom_get_state(intercom));
}

/// Starts the link service and waits until the link has come up or failed.
inline Intercom* start_link() {
    start_service(intercom_srv, "intercom");
    Intercom* const intercom = vesk::Record<Intercom>{"intercom"}.get();
    wait_until([&] { return link_status(intercom) != IntercomStatusUnknown; });
    return intercom;
}

/// Has the co-processor send one frame, and gives it time to arrive.
inline void send_from_coprocessor(uint8_t channel, const std::vector<uint8_t>& payload) {
    {
        const sim::Access access;
        sim::get<sim::coprocessor::Chip>().send_frame(channel, payload);
    }
    vesk_delay_tick(2);
}

inline void set_link_fault(sim::coprocessor::Chip::Fault fault) {
    const sim::Access access;
    sim::get<sim::coprocessor::Chip>().set_fault(fault);
}

/// Stands in for a channel's model and keeps what arrives. Add it in the test's `setup`.
struct RecordingChannel : sim::coprocessor::Channel {
    explicit RecordingChannel(uint8_t id) : Channel{sim::get<sim::coprocessor::Chip>(), id} {}
    void on_frame(sim::coprocessor::Bytes payload) override {
        frames.emplace_back(payload.begin(), payload.end());
    }

    std::vector<std::vector<uint8_t>> frames;
};

template <uint8_t Id>
void record_channel() {
    sim::add<RecordingChannel>(Id);
}

inline const std::vector<std::vector<uint8_t>>& recorded_frames() {
    return sim::get<RecordingChannel>().frames;
}

} // namespace test
