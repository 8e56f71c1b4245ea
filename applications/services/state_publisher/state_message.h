/// State messages in memory, and their encoding. Any thread.
#pragma once

#include "applications/services/state_publisher/state_publisher.h"
#include "lib/vesk/vesk.h"

#include <klp_state.pb.h>

#include <list>
#include <span>
#include <string>

/// One change of state, with the blocks of bytes that its message points to.
class StateUpdate : vesk::Pinned {
public:
    /// `member` is one of the `KLP_State_StateUpdate_*_tag` numbers.
    explicit StateUpdate(pb_size_t member);

    pb_size_t member() const { return message.which_state; }

    /// Keeps `bytes`, and returns what a field of that type is set to.
    pb_callback_t hold(std::string bytes);

    KLP_State_StateUpdate message;

private:
    std::list<std::string> blocks_;
};

using StateUpdatePtr = std::unique_ptr<StateUpdate>;
/// One update can wait in several transports.
using SharedStateUpdate = std::shared_ptr<const StateUpdate>;

/// A `KLP_State_State` stamped with the time of the RTC; null if it cannot be encoded.
SharedByteArray state_publisher_serialize(std::span<const SharedStateUpdate> updates);

/// One that carries only an error. After false, `buf` is empty.
bool state_publisher_serialize_error_message(ByteArray* buf, KLP_Error_Severity severity,
                                             KLP_Error_Cause cause);
