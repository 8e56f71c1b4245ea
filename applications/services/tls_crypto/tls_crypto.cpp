#include "lib/tls_crypto/tls_crypto.h"

#include "applications/services/intercom/intercom.h"
#include "lib/bytes/bytes.h"
#include "lib/vesk/vesk.h"

#include <array>

namespace {

constexpr char TAG[] = "TlsCrypto";

constexpr VeskWait kTimeoutMs = 1000;
/// For a request to begin: the one ahead of it may take its send and its answer.
constexpr VeskWait kTurnTimeoutMs = 3 * kTimeoutMs;
constexpr VeskWait kResponseQueueTimeoutMs = 100;

enum TlsCryptoRequestType : uint8_t {
    TlsCryptoRequestTypeGetCertificate,
    TlsCryptoRequestTypeSignMessage,
};
constexpr const char* kRequestNames[] = {"GetCertificate", "SignMessage"};

using TlsCryptoRequest = std::array<uint8_t, 812>;
using TlsCryptoResponse = std::array<uint8_t, 808>;

struct TlsCryptoApiMessage {
    TlsCryptoRequestType type;
    TlsCryptoKeyId key_id;
    ByteView data;
    /// The caller's buffer. In the response, a field of the same size and then the length.
    ByteSpan result;
    uint32_t* result_length;
};

} // namespace

struct TlsCrypto {
    TlsCryptoStatus tls_crypto_run(const TlsCryptoApiMessage& message);

    vesk::CallQueue calls{1};
    vesk::Queue<TlsCryptoResponse> response_queue{1};
    IntercomChannel* channel = nullptr;
    uint16_t current_request_id = 0;
};

namespace {

void on_frame(const void* data, size_t size, void* context) {
    vesk_check(data && context && size == sizeof(TlsCryptoResponse));
    VeskMessageQueue* const queue = static_cast<TlsCrypto*>(context)->response_queue.handle();
    if (vesk_message_queue_put(queue, data, kResponseQueueTimeoutMs) != VeskStatusOk) {
        VESK_LOG_W(TAG, "Dropping response");
    }
}

TlsCryptoRequest encode(const TlsCryptoApiMessage& message, uint16_t id) {
    TlsCryptoRequest request;
    ByteWriter writer{request};
    writer.u8(message.type).fill(1).u16(id).u8(message.key_id).fill(3);
    writer.bytes(message.data).fill(kTlsCryptoMessageMaxSize - message.data.size());
    writer.u32(message.data.size());
    return request;
}

TlsCryptoStatus read_result(ByteReader& body, const TlsCryptoApiMessage& message) {
    body.read(message.result);
    const uint32_t length = body.u32();
    if (length > message.result.size()) return TlsCryptoStatusErrorInternal;
    *message.result_length = length;
    return TlsCryptoStatusOk;
}

TlsCryptoStatus call(TlsCrypto* tls_crypto, const TlsCryptoApiMessage& message) {
    vesk_check(tls_crypto && message.key_id <= TlsCryptoKeyIdDevice);
    return tls_crypto->calls
        .call_within(kTurnTimeoutMs, [&] { return tls_crypto->tls_crypto_run(message); })
        .value_or(TlsCryptoStatusErrorTimeout);
}

} // namespace

TlsCryptoStatus TlsCrypto::tls_crypto_run(const TlsCryptoApiMessage& message) {
    const uint16_t id = current_request_id++;
    const TlsCryptoRequest request = encode(message, id);
    if (intercom_tx(channel, request.data(), request.size(), kTimeoutMs) != request.size()) {
        return TlsCryptoStatusErrorTimeout;
    }

    // One time for the whole answer, or a stream of answers to other requests would hold it.
    const vesk::Deadline deadline{kTimeoutMs};
    while (const std::optional<TlsCryptoResponse> response =
               response_queue.get(deadline.remaining())) {
        ByteReader reader{*response};
        const uint8_t type = reader.u8();
        auto status = std::min(TlsCryptoStatus{reader.u8()}, TlsCryptoStatusErrorInternal);
        if (type != message.type || reader.u16() != id) continue; // For one that has timed out.

        if (status == TlsCryptoStatusOk) status = read_result(reader, message);
        if (status == TlsCryptoStatusOk) {
            VESK_LOG_D(TAG, "%s OK", kRequestNames[type]);
        } else {
            VESK_LOG_E(TAG, "%s (%hu) failed with error: %d", kRequestNames[type], id, status);
        }
        return status;
    }
    return TlsCryptoStatusErrorTimeout;
}

int32_t tls_crypto_srv(void*) {
    const auto tls_crypto = std::make_unique<TlsCrypto>();
    const vesk::Record<Intercom> intercom{"intercom"};
    tls_crypto->channel = intercom_channel_open(intercom.get(), IntercomChannelIdTlsCrypto,
                                                on_frame, tls_crypto.get());
    vesk_record_create("tls_crypto", tls_crypto.get());
    while (true) tls_crypto->calls.serve_one(VeskWaitForever);
}

TlsCryptoStatus tls_crypto_get_certificate(TlsCrypto* tls_crypto, TlsCryptoKeyId key_id,
                                           TlsCryptoCertificate* certificate) {
    vesk_check(certificate);
    return call(
        tls_crypto,
        {TlsCryptoRequestTypeGetCertificate, key_id, {}, certificate->bytes, &certificate->length});
}

TlsCryptoStatus tls_crypto_sign(TlsCrypto* tls_crypto, TlsCryptoKeyId key_id, const void* message,
                                size_t message_len, TlsCryptoSignature* signature) {
    vesk_check(message && signature && message_len > 0 && message_len <= kTlsCryptoMessageMaxSize);
    return call(tls_crypto,
                {TlsCryptoRequestTypeSignMessage, key_id, byte_view(message, message_len),
                 signature->bytes, &signature->length});
}
