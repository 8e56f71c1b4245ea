/// The protected form is a prefix and, in hex, the nonce, the text and the tag of AES-256-GCM.
#include "lib/secret/secret.h"

#include "lib/bytes/bytes.h"
#include "lib/toolbox/hex.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/random.h"
#include "vesk_hal/version.h"

#include <mbedtls/gcm.h>
#include <mbedtls/hkdf.h>
#include <mbedtls/platform_util.h>

#include <vector>

namespace {

constexpr std::string_view kPrefix = "sealed1:";
// Goes into the key derivation; with another text here, everything sealed so far becomes
// unreadable.
constexpr std::string_view kKeyPurpose = "secrets at rest";
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

// Ties the bare numbers in the header to the sizes above: 8 + 2 * (12 + 16) = 64.
static_assert(secret_protected_length(0) == kPrefix.size() + 2 * (kNonceSize + kTagSize));

// Derives the key afresh and keeps it only as long as the object lives. Pinned, since a copied
// context would be freed twice.
class DeviceCipher : vesk::Pinned {
public:
    DeviceCipher() {
        uint8_t key[32];
        const ByteView purpose = byte_view(kKeyPurpose);
        vesk_check(mbedtls_hkdf(mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), nullptr, 0,
                                vesk_hal_version_uid(), vesk_hal_version_uid_size(), purpose.data(),
                                purpose.size(), key, sizeof key) == 0);
        mbedtls_gcm_init(&context_);
        vesk_check(mbedtls_gcm_setkey(&context_, MBEDTLS_CIPHER_ID_AES, key, 8 * sizeof key) == 0);
        // The context has its own key schedule by now. A plain memset of a dying array could be
        // optimised away.
        mbedtls_platform_zeroize(key, sizeof key);
    }
    ~DeviceCipher() { mbedtls_gcm_free(&context_); }

    mbedtls_gcm_context* get() { return &context_; }

private:
    mbedtls_gcm_context context_;
};

} // namespace

std::string secret_protect(std::string_view plain) {
    if (plain.empty()) return {};
    // For 11 characters this is 12 + 11 + 16 = 39 bytes, which become 8 + 78 = 86 characters.
    std::vector<uint8_t> sealed(kNonceSize + plain.size() + kTagSize);
    uint8_t* const nonce = sealed.data();
    uint8_t* const text = nonce + kNonceSize;
    vesk_hal_random_fill_buf(nonce, kNonceSize);
    // The temporary cipher lives until the end of the full expression, so the pointer from `get`
    // is valid throughout the call.
    vesk_check(mbedtls_gcm_crypt_and_tag(DeviceCipher{}.get(), MBEDTLS_GCM_ENCRYPT, plain.size(),
                                         nonce, kNonceSize, nullptr, 0, byte_view(plain).data(),
                                         text, kTagSize, text + plain.size()) == 0);
    return std::string{kPrefix} + hex_bytes_to_string(sealed);
}

std::optional<std::string> secret_unprotect(std::string_view stored) {
    if (!stored.starts_with(kPrefix)) return std::string{stored};
    // That is 66 characters, since empty text is not sealed. It also keeps the subtraction of
    // nonce and tag below from wrapping around.
    if (stored.size() < secret_protected_length(1)) return {};
    stored.remove_prefix(kPrefix.size());
    std::vector<uint8_t> sealed(stored.size() / 2);
    if (!hex_chars_to_uint8(stored, sealed.data())) return {};

    std::vector<uint8_t> plain(sealed.size() - kNonceSize - kTagSize);
    const uint8_t* const text = sealed.data() + kNonceSize;
    // Damage and the key of another device fail alike, at the comparison of the tag.
    if (mbedtls_gcm_auth_decrypt(DeviceCipher{}.get(), plain.size(), sealed.data(), kNonceSize,
                                 nullptr, 0, text + plain.size(), kTagSize, text,
                                 plain.data()) != 0) {
        return {};
    }
    return std::string{text_view(plain)};
}
