#include "lib/network/ipv4_text.h"

#include "lib/toolbox/strint.h"
#include "lib/vesk/vesk.h"

bool ipv4_to_text(const Ipv4Bytes& address, std::string* text) {
    *text = vesk::format("%hhu.%hhu.%hhu.%hhu", address[0], address[1], address[2], address[3]);
    return true;
}

bool ipv4_from_text(const char* text, Ipv4Bytes* address) {
    Ipv4Bytes parsed;
    for (uint8_t& byte : parsed) {
        uint32_t number = 0;
        if (strint_to_uint32(text, &text, &number, 10) != StrintParseNoError) return false;
        const char separator = &byte == &parsed.back() ? '\0' : '.';
        if (number > UINT8_MAX || *text++ != separator) return false;
        byte = static_cast<uint8_t>(number);
    }
    *address = parsed;
    return true;
}
