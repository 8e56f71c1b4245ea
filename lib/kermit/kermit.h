/// Sends one file with the Kermit protocol, in the dialect of the co-processor's boot loader: long
/// packets, check type 1, no windows. It has no thread and no clock; the owner watches the time.
#pragma once

#include "lib/vesk/base.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

struct KermitIo {
    /// The number of bytes read, 0 at the end of the file, nothing on an error.
    std::function<std::optional<size_t>(std::span<uint8_t> buffer)> src_file_read;
    /// The number of bytes sent.
    std::function<size_t(std::span<const uint8_t> bytes)> comms_send;
};

struct Kermit;

/// Good for one transfer.
Kermit* kermit_alloc(KermitIo io);
void kermit_free(Kermit* kermit);
using KermitPtr = vesk::Owned<Kermit, kermit_free>;

/// Sends the first packet. `timeout_seconds` is how long the peer shall wait for ours.
bool kermit_start(Kermit* kermit, uint8_t timeout_seconds);
/// Takes the peer's answers, cut up in any way, and sends what follows. False ends the transfer.
bool kermit_feed_serial_data(Kermit* kermit, const uint8_t* data, size_t length);
/// False once the peer has acknowledged everything.
bool kermit_is_active(const Kermit* kermit);
