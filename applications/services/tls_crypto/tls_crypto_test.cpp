#include "lib/tls_crypto/tls_crypto.h"

#include "lib/bytes/bytes.h"
#include "tests/support/link.h"
#include "tests/support/wires.h"

namespace {

using namespace test;

TlsCrypto* start_tls_crypto() {
    start_link();
    start_service(tls_crypto_srv, "tls_crypto");
    return vesk::Record<TlsCrypto>{"tls_crypto"}.get();
}

FIRMWARE_TEST(TlsCrypto, ALateAnswerIsNotTakenForTheNext) {
    TlsCrypto* const crypto = start_tls_crypto();
    TlsCryptoCertificate device, next;
    ASSERT_EQ(tls_crypto_get_certificate(crypto, TlsCryptoKeyIdDevice, &device), TlsCryptoStatusOk);

    set("signer=slow");
    EXPECT_EQ(tls_crypto_get_certificate(crypto, TlsCryptoKeyIdIntermediate, &next),
              TlsCryptoStatusErrorTimeout);
    set("signer=ok");
    vesk_delay_ms(1000);
    EXPECT_EQ(tls_crypto_get_certificate(crypto, TlsCryptoKeyIdDevice, &next), TlsCryptoStatusOk);
    EXPECT_TRUE(std::ranges::equal(next.bytes, device.bytes));
}

FIRMWARE_TEST(TlsCrypto, AnswersToOtherRequestsCannotHoldARequestBeyondItsTime) {
    TlsCrypto* const crypto = start_tls_crypto();
    set("signer=slow");
    // A co-processor that keeps answering, but not this request in its time: each of the other
    // answers comes well within the time that the request waits for one.
    vesk::Thread chatter{"chatter", 2048, [] {
                             std::vector<uint8_t> stale(808);
                             ByteWriter{stale}.u8(0).u8(0).u16(0xFFFF);
                             for (int i = 0; i < 20; ++i) {
                                 send_from_coprocessor(IntercomChannelIdTlsCrypto, stale);
                                 vesk_delay_ms(300);
                             }
                         }};
    chatter.start();
    TlsCryptoCertificate certificate;
    const uint32_t start = vesk_get_tick();
    EXPECT_EQ(tls_crypto_get_certificate(crypto, TlsCryptoKeyIdIntermediate, &certificate),
              TlsCryptoStatusErrorTimeout);
    EXPECT_LT(vesk_get_tick() - start, 1500U);
}

FIRMWARE_TEST(TlsCrypto, ALengthBeyondItsFieldIsAnError) {
    TlsCrypto* const crypto = start_tls_crypto();
    const auto answer_ahead = [](uint8_t type, uint16_t id, size_t field, uint32_t length) {
        std::vector<uint8_t> frame(808);
        ByteWriter{frame}.u8(type).u8(0).u16(id).fill(field).u32(length);
        send_from_coprocessor(IntercomChannelIdTlsCrypto, frame);
    };
    TlsCryptoCertificate certificate;
    answer_ahead(0, 0, 800, 801);
    EXPECT_EQ(tls_crypto_get_certificate(crypto, TlsCryptoKeyIdDevice, &certificate),
              TlsCryptoStatusErrorInternal);
    TlsCryptoSignature signature;
    answer_ahead(1, 1, 80, 81);
    EXPECT_EQ(tls_crypto_sign(crypto, TlsCryptoKeyIdDevice, "x", 1, &signature),
              TlsCryptoStatusErrorInternal);
    EXPECT_EQ(certificate.length + signature.length, 0U);
}

} // namespace
