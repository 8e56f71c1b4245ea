#include "applications/services/state_publisher/state_message.h"

#include "applications/services/state_publisher/state_publisher_i.h"
#include "vesk_hal/rtc.h"

#include <pb_encode.h>

#include <algorithm>
#include <cstring>

namespace {

using Updates = std::span<const SharedStateUpdate>;

bool write_block(pb_ostream_t* stream, const pb_field_t* field, void* const* argument) {
    const auto& block = *static_cast<const std::string*>(*argument);
    return pb_encode_tag_for_field(stream, field) &&
           pb_encode_string(stream, reinterpret_cast<const pb_byte_t*>(block.data()), block.size());
}

bool write_updates(pb_ostream_t* stream, const pb_field_t* field, void* const* argument) {
    const Updates updates = *static_cast<const Updates*>(*argument);
    return std::all_of(updates.begin(), updates.end(), [&](const SharedStateUpdate& update) {
        return pb_encode_tag_for_field(stream, field) &&
               pb_encode_submessage(stream, KLP_State_StateUpdate_fields, &update->message);
    });
}

bool append(pb_ostream_t* stream, const pb_byte_t* bytes, size_t size) {
    auto& out = *static_cast<ByteArray*>(stream->state);
    out.insert(out.end(), bytes, bytes + size);
    return true;
}

bool encode(KLP_State_State state, ByteArray* out) {
    state.timestamp = vesk_hal_rtc_get_timestamp_ms();
    out->clear();
    pb_ostream_t stream{append, out, SIZE_MAX, 0, nullptr};
    if (pb_encode(&stream, KLP_State_State_fields, &state)) return true;
    VESK_LOG_E(kStatePublisherTag, "cannot encode");
    out->clear();
    return false;
}

} // namespace

StateUpdate::StateUpdate(pb_size_t member) {
    // An initialiser would clear only the first member of the union.
    std::memset(&message, 0, sizeof message);
    message.which_state = member;
}

pb_callback_t StateUpdate::hold(std::string bytes) {
    return {.funcs = {.encode = write_block}, .arg = &blocks_.emplace_back(std::move(bytes))};
}

SharedByteArray state_publisher_serialize(Updates updates) {
    KLP_State_State state{};
    state.updates = {.funcs = {.encode = write_updates}, .arg = &updates};
    auto bytes = std::make_shared<ByteArray>();
    return encode(state, bytes.get()) ? bytes : nullptr;
}

bool state_publisher_serialize_error_message(ByteArray* buf, KLP_Error_Severity severity,
                                             KLP_Error_Cause cause) {
    KLP_State_State state{};
    state.has_error = true;
    state.error = {cause, severity};
    return encode(state, buf);
}
