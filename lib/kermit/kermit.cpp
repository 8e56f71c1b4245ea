#include "lib/kermit/kermit.h"

#include "lib/kermit/kermit_packet.h"
#include "lib/vesk/check.h"
#include "lib/vesk/log.h"

#include <algorithm>
#include <array>

namespace {

constexpr char TAG[] = "Kermit";

constexpr int kMaxLength = 94;
constexpr int kMaxExtLength = 9024;
constexpr int kSequenceCount = 64;
/// The boot loader does not care what the file is called.
constexpr uint8_t kFileName[] = {'F', 'I', 'R', 'M', 'W', 'A', '.', 'R', 'P', 'S'};

using InitData = std::array<uint8_t, 13>;

InitData init_data(uint8_t timeout_seconds) {
    return {
        kermit_tochar(kMaxLength),
        kermit_tochar(timeout_seconds),
        kermit_tochar(0), // No padding,
        '@',              // which would be NUL.
        kermit_tochar(kKermitEnd),
        kKermitQuote,
        'N',              // No prefix for the eighth bit.
        '1',              // Check type.
        ' ',              // No repeat counts.
        kermit_tochar(2), // Long packets.
        ' ',              // No window.
        kermit_tochar(kMaxExtLength / kKermitLengthBase),
        kermit_tochar(kMaxExtLength % kKermitLengthBase),
    };
}

/// Named after the packet whose answer is awaited.
enum class KermitFileTransferState { Idle, SyncParams, SendFileData, SendFileEof, SendBreak, Done };

} // namespace

struct Kermit {
    using enum KermitFileTransferState;

    bool send(KermitPacketType type, std::span<const uint8_t> data = {}) {
        last_packet = kermit_encode(type, seq_counter, data);
        seq_counter = (seq_counter + 1) % kSequenceCount;
        return transmit();
    }

    bool transmit() { return io.comms_send(last_packet) == last_packet.size(); }

    bool handle_packet() {
        if ((rx.seq() + 1) % kSequenceCount != seq_counter) {
            VESK_LOG_E(TAG, "Broken sequencing");
            return false;
        }
        switch (rx.type()) {
        case KermitPacketTypeAck: return handle_ack();
        case KermitPacketTypeNak: return handle_nak();
        }
        VESK_LOG_E(TAG, "Unsupported packet type: '%c' (%02xh)", rx.type(), rx.type());
        return false;
    }

    bool handle_nak() {
        if (last_packet.empty()) {
            VESK_LOG_E(TAG, "NAK received with no packet to retransmit");
            return false;
        }
        VESK_LOG_W(TAG, "NAK received, retransmitting last packet");
        return transmit();
    }

    bool handle_ack() {
        switch (file_transfer_state) {
        case SyncParams:
            file_transfer_state = SendFileData;
            return adopt_parameters(rx.data()) && send(KermitPacketTypeFile, kFileName);
        case SendFileData: return send_next_block();
        case SendFileEof: file_transfer_state = SendBreak; return send(KermitPacketTypeBreak);
        case SendBreak:
            file_transfer_state = Done;
            VESK_LOG_D(TAG, "File transfer done");
            return true;
        default:
            VESK_LOG_E(TAG, "Invalid state for ACK packet: %d",
                       static_cast<int>(file_transfer_state));
            return false;
        }
    }

    bool adopt_parameters(std::span<const uint8_t> data) {
        if (data.size() != InitData{}.size()) {
            VESK_LOG_E(TAG, "Invalid ACK packet size: %zu", data.size());
            return false;
        }
        max_packet_length = kermit_unchar(data[0]);
        max_ext_packet_length = std::min(
            kMaxExtLength, kermit_unchar(data[11]) * kKermitLengthBase + kermit_unchar(data[12]));
        VESK_LOG_D(TAG, "Established max len: %d, max ext len: %d", max_packet_length,
                   max_ext_packet_length);
        // Less has no room for one quoted byte.
        return max_ext_packet_length >= 2;
    }

    bool send_next_block() {
        std::vector<uint8_t> block(static_cast<size_t>(max_ext_packet_length / 2));
        const std::optional<size_t> count = io.src_file_read(block);
        if (!count) return false;
        if (*count > 0) return send(KermitPacketTypeData, {block.data(), *count});

        VESK_LOG_D(TAG, "EOF packet");
        file_transfer_state = SendFileEof;
        return send(KermitPacketTypeEof);
    }

    KermitIo io;
    KermitRx rx{};
    std::vector<uint8_t> last_packet{};
    KermitFileTransferState file_transfer_state = Idle;
    int max_packet_length = kMaxLength;
    int max_ext_packet_length = kMaxExtLength;
    uint8_t seq_counter = 0; ///< Of the next packet.
};

Kermit* kermit_alloc(KermitIo io) {
    vesk_check(io.src_file_read && io.comms_send);
    return new Kermit{std::move(io)};
}

void kermit_free(Kermit* kermit) {
    delete kermit;
}

bool kermit_start(Kermit* kermit, uint8_t timeout_seconds) {
    vesk_check(kermit && kermit->file_transfer_state == Kermit::Idle);
    kermit->file_transfer_state = Kermit::SyncParams;
    return kermit->send(KermitPacketTypeInit, init_data(timeout_seconds));
}

bool kermit_feed_serial_data(Kermit* kermit, const uint8_t* data, size_t length) {
    vesk_check(kermit && data && length > 0);
    return std::all_of(data, data + length, [kermit](uint8_t byte) {
        const KermitRx::Result result = kermit->rx.feed(byte, kermit->max_packet_length);
        return result == KermitRx::Result::Packet ? kermit->handle_packet()
                                                  : result == KermitRx::Result::Incomplete;
    });
}

bool kermit_is_active(const Kermit* kermit) {
    vesk_check(kermit);
    return kermit->file_transfer_state != Kermit::Done;
}
