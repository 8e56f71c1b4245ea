/// What Mbed TLS needs of the target: random numbers, and locks around what its users share (the
/// PSA key store, and the RSA keys of the certificate authorities).
#include "lib/vesk/vesk.h"
#include "vesk_hal/random.h"

#include <mbedtls/threading.h>
#include <psa/crypto.h>

#include <atomic>

namespace {

/// One mutex stands for all of the library's, of which every RSA key would otherwise have its own.
const vesk::Mutex& library_mutex() {
    static constinit std::atomic<vesk::Mutex*> instance = nullptr;
    if (!instance) {
        auto fresh = std::make_unique<vesk::Mutex>(VeskMutexTypeRecursive);
        vesk::Mutex* none = nullptr;
        if (instance.compare_exchange_strong(none, fresh.get())) fresh.release();
    }
    return *instance;
}

/// Before `main`, because the first user may be any thread.
[[gnu::constructor]] void install_locks() {
    using Handle = mbedtls_threading_mutex_t;
    const auto lock = [](Handle*) {
        library_mutex().acquire();
        return 0;
    };
    const auto unlock = [](Handle*) {
        library_mutex().release();
        return 0;
    };
    mbedtls_threading_set_alt([](Handle*) {}, [](Handle*) {}, lock, unlock);
}

} // namespace

psa_status_t mbedtls_psa_external_get_random(mbedtls_psa_external_random_context_t*,
                                             uint8_t* output, size_t output_size,
                                             size_t* output_length) {
    if (output_size > 0) vesk_hal_random_fill_buf(output, output_size);
    *output_length = output_size;
    return PSA_SUCCESS;
}
