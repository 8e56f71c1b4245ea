/// IPv4 addresses as settings files hold them; the pair fits `setting::custom`.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using Ipv4Bytes = std::array<uint8_t, 4>;

bool ipv4_to_text(const Ipv4Bytes& address, std::string* text);

/// Takes exactly four decimal numbers of at most 255, with dots between them.
bool ipv4_from_text(const char* text, Ipv4Bytes* address);
