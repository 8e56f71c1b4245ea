/// The initial sequence numbers of lwIP's TCP connections.
#pragma once

/// Draws a new secret for them from the random generator. Once at each boot, before lwIP starts;
/// lwIP's thread reads the secret at every handshake, so any later call holds the core lock.
void network_key_sequence_numbers();
