/// The initial sequence numbers of lwIP's TCP connections.
#pragma once

/// Draws a new secret for them from the random generator. Once at each boot, before lwIP starts.
void network_key_sequence_numbers();
