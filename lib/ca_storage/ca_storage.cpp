#include "lib/ca_storage/ca_storage.h"

#include "lib/storage/scoped_file.h"
#include "lib/vesk/vesk.h"

#include <mbedtls/x509_crt.h>
#include <psa/crypto.h>

#include <vector>

struct CaStorage {
    mbedtls_x509_crt chain;
};

namespace {

constexpr char TAG[] = "CaStorage";

constexpr char kBundlePath[] = "/ext/apps_assets/shared/ca/cacert.pem";
constexpr unsigned long long kBundleMaxSize = 350'000;

/// With the terminator that the PEM parser needs; empty on failure.
std::vector<uint8_t> read_bundle() {
    const vesk::Record<Storage> storage{"storage"};
    ScopedFile file{storage.get(), kBundlePath};
    const unsigned long long size = file.size();
    if (!file) {
        VESK_LOG_E(TAG, "Failed to open CA bundle file: %s", kBundlePath);
    } else if (size == 0) {
        VESK_LOG_E(TAG, "CA bundle file is empty");
    } else if (size > kBundleMaxSize) {
        VESK_LOG_E(TAG, "CA bundle file size exceeds %llu KB", kBundleMaxSize / 1000);
    } else {
        std::vector<uint8_t> bundle(static_cast<size_t>(size) + 1);
        const unsigned long long read = file.read(bundle.data(), bundle.size() - 1);
        if (read == size) {
            VESK_LOG_D(TAG, "Load CA bundle file OK");
            return bundle;
        }
        VESK_LOG_E(TAG, "Failed to read CA bundle file: expected %llu, read %llu bytes", size,
                   read);
    }
    return {};
}

void load_bundle(mbedtls_x509_crt* chain) {
    const std::vector<uint8_t> bundle = read_bundle();
    if (bundle.empty()) return;
    const int result = mbedtls_x509_crt_parse(chain, bundle.data(), bundle.size());
    if (result == 0) {
        VESK_LOG_I(TAG, "Load CA bundle OK");
    } else if (result < 0) {
        VESK_LOG_E(TAG, "Failed to parse CA bundle file: -0x%04X", -result);
    } else {
        VESK_LOG_W(TAG, "Failed to parse %d certificates in the chain", result);
    }
}

} // namespace

void ca_storage_on_system_start() {
    auto* const ca_storage = new CaStorage;
    psa_crypto_init();
    mbedtls_x509_crt_init(&ca_storage->chain);
    load_bundle(&ca_storage->chain);
    vesk_record_create("ca_storage", ca_storage);
}

mbedtls_x509_crt* ca_storage_get_cert_chain(CaStorage* ca_storage) {
    vesk_check(ca_storage);
    return &ca_storage->chain;
}
