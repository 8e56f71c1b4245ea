/*
 * Carries a 20480-byte block to or from the co-processor in fixed frames over one intercom
 * channel. Each transfer is a short-lived `CryptoBackup`, which holds a global turn while it
 * exists. The caller's thread sends a request and waits in `request` for the answer, while
 * `rx_callback` delivers answers to a queue and data pieces to a stream buffer. Between the two,
 * NWP is initialised first and deinitialised last, even if the work in the middle fails.
 */
#include "applications/system/crypto_backup/crypto_backup.h"

#include "applications/services/intercom/intercom.h"

#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdio>

namespace {

constexpr char TAG[] = "CryptoBackup";

// The block is a whole number of pieces, 20480 / 512 = 40, which `write_pieces` relies on.
constexpr size_t kPieceSize = 512;
constexpr uint32_t kTimeoutMs = 15'000;
constexpr uint32_t kProgressPeriodMs = 100;

// The values go over the link as a frame's first word, so their order must not change.
enum CryptoBackupCmd : uint32_t {
    CryptoBackupCmdRead,
    CryptoBackupCmdWrite,
    CryptoBackupCmdNwpInit,
    CryptoBackupCmdNwpDeinit,
    CryptoBackupCmdUserDataWipe,
    CryptoBackupCmdAsk, ///< The acknowledgement.
    CryptoBackupCmdNack,
};

/// Command, address and data size, 32 bits each; then the data.
using CryptoBackupEvent = std::array<uint8_t, 12 + kPieceSize>;

int percent_of_block(size_t size) {
    // Rounds down: 5120 bytes give 25, and 19968 give 97.
    return static_cast<int>(size * 100 / kCryptoBackupBlockSize);
}

class CryptoBackup;

/// A channel cannot be closed, so its callback outlives every transfer and finds the current one
/// here.
struct ChannelOwner {
    vesk::Mutex turn; ///< Held for a whole transfer, against a second shell.
    vesk::Mutex lock; ///< Guards `current`.
    CryptoBackup* current = nullptr;
};

ChannelOwner& channel_owner() {
    static ChannelOwner owner;
    return owner;
}

/// One transfer.
class CryptoBackup : vesk::Pinned {
public:
    // The body runs after all members exist, so the callback cannot find a transfer whose queue or
    // buffer is not built yet. Frames that come before this are dropped.
    CryptoBackup() {
        const vesk::Lock lock{channel_owner().lock};
        channel_owner().current = this;
    }
    // Runs before the members are destroyed, and waits for a callback in progress. After it, late
    // frames find no transfer and are dropped.
    ~CryptoBackup() {
        const vesk::Lock lock{channel_owner().lock};
        channel_owner().current = nullptr;
    }

    std::optional<std::vector<uint8_t>> read();
    bool write(ByteView block);

private:
    IntercomChannel* open_channel();
    static void rx_callback(const void* data, size_t data_size, void* context);
    void on_frame(ByteReader frame);

    bool request(CryptoBackupCmd cmd, const char* step, size_t address = 0, ByteView data = {});
    bool with_nwp(const std::function<bool()>& work);
    void await_block();
    bool write_pieces(ByteView block);

    // The order of these members matters. The turn comes first, so it is taken before the channel
    // is opened and released after all else is gone; `intercom_` must precede `channel_`, whose
    // initialiser uses it.
    const vesk::Lock turn_{channel_owner().turn};
    const vesk::Record<Intercom> intercom_{"intercom"};
    IntercomChannel* const channel_ = open_channel();
    vesk::Queue<bool> answers_{1};
    // Holds the whole block, as nothing is taken out until the transfer is over. That also lets
    // `await_block` measure progress by its free space.
    vesk::StreamBuffer received_{kCryptoBackupBlockSize};
    // Set on the callback's thread and polled on the caller's.
    std::atomic<bool> has_refused_data_ = false;
};

/// Null unless the link is up: opening a channel of one that has failed would block for good.
IntercomChannel* CryptoBackup::open_channel() {
    Intercom* const link = intercom_.get();
    if (vesk::value_of<IntercomStatus>(intercom_get_state(link)) != IntercomStatusOk) {
        return nullptr;
    }
    return intercom_channel_open(link, IntercomChannelIdCryptoBackup, rx_callback, nullptr);
}

void CryptoBackup::rx_callback(const void* data, size_t data_size, void*) {
    vesk_check(data && data_size == sizeof(CryptoBackupEvent));
    const vesk::Lock lock{channel_owner().lock};
    if (channel_owner().current) {
        channel_owner().current->on_frame(ByteReader{byte_view(data, data_size)});
    }
}

// A frame with the read command carries data; the others are answers to a request. Only the
// acknowledgement counts as success, so a write command coming back is a refusal.
void CryptoBackup::on_frame(ByteReader frame) {
    const uint32_t cmd = frame.u32();
    if (cmd != CryptoBackupCmdRead) {
        vesk_check(cmd == CryptoBackupCmdAsk || cmd == CryptoBackupCmdNack ||
                   cmd == CryptoBackupCmdWrite);
        // Does not wait: the callback must not block, and one answer per request fits the queue.
        answers_.put(cmd == CryptoBackupCmdAsk, 0);
        return;
    }
    frame.skip(sizeof(uint32_t)); // The address: the pieces come in order.
    const ByteView piece = frame.bytes(frame.u32());
    // A piece that claims more bytes than its frame has, or that would overflow the block, fails
    // the whole transfer; storing a part of it would shift all that follows.
    if (!frame.ok() || piece.size() > received_.space()) {
        has_refused_data_ = true;
    } else if (!piece.empty()) {
        received_.send(piece, 0);
    }
}

/// `step` names the request in an error message.
bool CryptoBackup::request(CryptoBackupCmd cmd, const char* step, size_t address, ByteView data) {
    // Frames always go out at full size, 524 bytes, with zeros after shorter data. The second
    // piece of a write has address 512 and size 512. `data` must not exceed `kPieceSize`.
    CryptoBackupEvent frame{};
    ByteWriter{frame}
        .u32(cmd)
        .u32(static_cast<uint32_t>(address))
        .u32(static_cast<uint32_t>(data.size()))
        .bytes(data);
    // Drops a late answer to an earlier request that timed out, which would otherwise be taken for
    // this one's.
    answers_.reset();
    const bool is_sent =
        channel_ && intercom_tx(channel_, frame.data(), frame.size(), kTimeoutMs) == frame.size();
    if (!is_sent) VESK_LOG_E(TAG, "Failed to send data");

    // Three outcomes: true is an acknowledgement, false a refusal or a frame that was not sent,
    // and empty a timeout. The last two get different messages below.
    const std::optional<bool> answer = is_sent ? answers_.get(kTimeoutMs) : false;
    if (answer == true) return true;
    if (cmd == CryptoBackupCmdNwpDeinit) printf("\r\n"); // Ends the progress line.
    printf("\033[31mError: %s %s\r\n\033[0m", step, answer ? "failed" : "timeout");
    return false;
}

bool CryptoBackup::with_nwp(const std::function<bool()>& work) {
    if (!request(CryptoBackupCmdNwpInit, "NWP initialization")) return false;
    const bool has_worked = work();
    // The request stands first so that it is sent even when the work has failed. Success needs
    // both.
    return request(CryptoBackupCmdNwpDeinit, "NWP deinitialization") && has_worked;
}

// Returns when the block is full, a piece was refused or 15 s have passed, without telling which;
// `read` finds out. The time is for the whole block, not for each piece.
void CryptoBackup::await_block() {
    const vesk::Deadline deadline{kTimeoutMs};
    while (received_.space() > 0 && !has_refused_data_ && !deadline.expired()) {
        printf("\rProgress: %d%%, timeout: %" PRIu32 " s ", percent_of_block(received_.available()),
               deadline.remaining() / 1000);
        vesk_thread_stdout_flush();
        vesk_delay_ms(kProgressPeriodMs);
    }
}

std::optional<std::vector<uint8_t>> CryptoBackup::read() {
    const auto fetch = [this] {
        if (!request(CryptoBackupCmdRead, "User data read")) return false;
        // A timeout is not reported here. NWP is shut down either way, and the count of bytes
        // below decides.
        await_block();
        return true;
    };
    if (!with_nwp(fetch)) return {};
    if (has_refused_data_) {
        printf("\033[31mError: User data read failed\r\n\033[0m");
        return {};
    }

    std::vector<uint8_t> block(kCryptoBackupBlockSize);
    // Does not wait: whatever has not arrived by now counts as missing.
    if (const size_t size = received_.receive(block, 0); size != block.size()) {
        printf("\033[31mError: Failed to receive all data, received only %zu bytes\r\n\033[0m",
               size);
        return {};
    }
    printf("\rProgress: 100%% \r\n");
    return block;
}

bool CryptoBackup::write_pieces(ByteView block) {
    for (size_t offset = 0; offset < block.size(); offset += kPieceSize) {
        const ByteView piece = block.subspan(offset, kPieceSize);
        if (!request(CryptoBackupCmdWrite, "User data write", offset, piece)) return false;
        // Shows the offset at which the piece began, so the loop ends at 97% and the line after it
        // says 100%.
        printf("\rProgress: %d%%, write: %zu bytes ", percent_of_block(offset), offset);
        vesk_thread_stdout_flush();
    }
    printf("\rProgress: 100%%, write: %zu bytes\r\n", block.size());
    return true;
}

bool CryptoBackup::write(ByteView block) {
    return with_nwp([&] {
        // Nothing is written unless the wipe was acknowledged.
        return request(CryptoBackupCmdUserDataWipe, "User data wipe") && write_pieces(block);
    });
}

} // namespace

std::optional<std::vector<uint8_t>> crypto_backup_read_block() {
    // The temporary lives until `read` has returned, so the turn covers the whole transfer and is
    // then released.
    return CryptoBackup{}.read();
}

bool crypto_backup_write_block(ByteView block) {
    // A shorter or longer block is a caller's error and stops here, before the wipe.
    vesk_check(block.size() == kCryptoBackupBlockSize);
    return CryptoBackup{}.write(block);
}
