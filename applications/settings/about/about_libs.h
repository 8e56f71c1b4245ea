/// The open-source work that the firmware contains. Keep it in step with `third_party/`.
#pragma once

// The strings are literals, so entries can be passed around by pointer and are never freed.
struct AboutLibInfo {
    const char* name;
    const char* license;
    // Shown as a QR code of fixed size, so a shorter address gives larger and more readable
    // modules.
    const char* url;
};

// The order is that of the list on the display. A new entry needs no other change in the app,
// which loops over the table.
inline constexpr AboutLibInfo about_libs_info[] = {
    {"cJSON", "MIT", "https://github.com/DaveGamble/cJSON"},
    {"FatFS", "Custom, BSD-like", "https://elm-chan.org/fsw/ff/"},
    {"Heatshrink", "ISC", "https://github.com/atomicobject/heatshrink"},
    {"lwIP", "BSD", "https://savannah.nongnu.org/projects/lwip/"},
    {"Mbed TLS", "Apache 2.0 or GPLv2+", "https://github.com/Mbed-TLS/mbedtls"},
    {"Mongoose", "GPLv2 only", "https://mongoose.ws"},
    {"Nanopb", "ZLib", "https://github.com/nanopb/nanopb"},
    {"qrcodegen", "MIT", "https://github.com/nayuki/QR-Code-generator"},
    {"QuickJS", "MIT", "https://bellard.org/quickjs/"},
    {"stb_image", "MIT or public domain", "https://github.com/nothings/stb"},
    {"TinyUSB", "MIT", "https://github.com/hathach/tinyusb"},
    {"tzdata", "Public domain", "https://www.iana.org/time-zones"},
    {"ZLib", "ZLib", "https://zlib.net"},
};
