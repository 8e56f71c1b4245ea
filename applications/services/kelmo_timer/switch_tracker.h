/// Tells a smart-home controller's commands from the echoes of our own requests: Matter reports
/// both alike, as changes of the switch. To keep that decidable, only one request is under way at
/// a time. It has no thread and no clock; `now` is the tick count.
#pragma once

#include "applications/services/matter/matter.h"

#include <functional>
#include <optional>

class SwitchTracker {
public:
    /// Says whether the request has gone out.
    using Send = std::function<bool(MatterSwitchState)>;

    explicit SwitchTracker(Send send) : send_{std::move(send)} {}

    void want(MatterSwitchState state, uint32_t now);
    /// True for a command. The first value after start-up is none, whatever it is.
    bool report(MatterSwitchState state, uint32_t now);

private:
    struct Request {
        MatterSwitchState state;
        uint32_t sent_at;
    };

    bool is_waiting(uint32_t now) const;

    Send send_;
    MatterSwitchState reported_ = MatterSwitchStateUnknown;
    MatterSwitchState wanted_ = MatterSwitchStateUnknown;
    std::optional<Request> request_;
};
