#include "applications/services/tls_crypto/tls_crypto_cli.h"

#include "lib/tls_crypto/tls_crypto.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/random.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr uint32_t kErrorsInARow = 64;
constexpr int kMaxRounds = 10;

bool sign_random_message(TlsCrypto* tls_crypto) {
    uint8_t message[kTlsCryptoMessageMaxSize];
    vesk_hal_random_fill_buf(message, sizeof message);
    TlsCryptoSignature signature;
    return tls_crypto_sign(tls_crypto, TlsCryptoKeyIdDevice, message, sizeof message, &signature) ==
           TlsCryptoStatusOk;
}

/// False if the user ends it before that many errors have come in a row.
bool sign_until_error_limit(TlsCrypto* tls_crypto, PipeSide* pipe) {
    for (uint32_t errors = 0; errors < kErrorsInARow;) {
        if (cli_is_pipe_broken_or_is_etx_next_char(pipe)) return false;
        if (!sign_random_message(tls_crypto)) {
            printf("\033[31mFailed to sign data\r\n\033[0m");
            ++errors;
        } else if (errors > 0) {
            printf("\033[32mRecovered after %" PRIu32 " errors\r\n\033[0m", errors);
            errors = 0;
        }
    }
    return true;
}

} // namespace

void cli_command_tls_crypto_test(PipeSide* pipe, std::string*, void*) {
    const vesk::Record<TlsCrypto> tls_crypto{"tls_crypto", kTlsCryptoOpenTimeoutMs};
    if (!tls_crypto) {
        printf("\033[31mNo link to the co-processor\r\n\033[0m");
        return;
    }
    uint32_t last_report = vesk_get_tick();
    for (int round = 0; round < kMaxRounds && sign_until_error_limit(tls_crypto.get(), pipe);
         ++round) {
        const uint32_t now = vesk_get_tick();
        printf("\033[33mMax error count reached in %" PRIu32 " s, retrying ...\r\n\033[0m",
               (now - std::exchange(last_report, now)) / 1000);
        vesk_delay_ms(1000);
    }
}
