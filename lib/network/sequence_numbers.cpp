/// Each connection's first sequence number is a clock of 4 µs steps (250 a millisecond) plus a
/// keyed hash of its addresses and ports, which lwIP's add-on works out at every handshake, on
/// lwIP's thread. A peer that cannot see our segments cannot guess it, so it can neither open a
/// connection in another's name nor reset or inject into one of ours. For the same addresses and
/// ports the number only grows with the clock, so a new connection starts beyond an old one unless
/// that sent more than the clock has counted since.

#include "lib/network/sequence_numbers.h"

#include "vesk_hal/random.h"

#include <tcp_isn.h>

#include <array>
#include <cstdint>

void network_key_sequence_numbers() {
    std::array<uint8_t, 16> secret{};
    vesk_hal_random_fill_buf(secret.data(), secret.size());
    // The secret is new at each boot, so the clock may start there too: it keeps the numbers of
    // one boot's connections in order, and the secret sets each boot's apart.
    lwip_init_tcp_isn(0, secret.data());
}
