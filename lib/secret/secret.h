/// Passphrases and tokens at rest. They are sealed with a key that is derived from the processor's
/// unique id, so a settings file that is copied off the card gives nothing away by itself. It is no
/// defence against whoever can run code on the device. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// Printable text, different on every call. An empty secret stays empty.
std::string secret_protect(std::string_view plain);

/// Text that is not in the protected form is returned as it is: earlier versions saved it so.
/// Nothing if it is damaged, or comes from another device.
std::optional<std::string> secret_unprotect(std::string_view stored);

/// The length of the protected form, for the limit of a setting.
constexpr size_t secret_protected_length(size_t plain_length) {
    return 8 + 2 * (12 + plain_length + 16);
}
