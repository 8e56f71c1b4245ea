/// Channel 6: the block of crypto user data, kept in the state folder. It is random at first, and
/// nothing else in the model depends on it.
#include <algorithm>
#include <cstring>

#include "sim/coprocessor/channels.h"
#include "sim/core/panel.h"
#include "sim/core/random.h"
#include "sim/core/state_folder.h"

namespace sim::coprocessor {
namespace {

constexpr size_t kBlockSize = 20480;
constexpr size_t kPieceSize = 512;

// The first five numbers double as the positions of the "no_..." choices on the panel, and `Ack`
// as that of "ok". The order of this list, the choices and `Fault` must stay in step.
enum Command : uint32_t { Read, Write, NwpInit, NwpDeinit, Wipe, Ack, Nack };

/// The host is little-endian too.
struct Frame {
    uint32_t command = Nack;
    uint32_t address = 0;
    uint32_t size = 0;
    std::array<std::byte, kPieceSize> data{};
};

// A request gets one `Ack` or `Nack` frame, and an accepted `Read` is followed by the whole block
// in pieces, whatever address and size it named.
class UserData : public Channel {
public:
    explicit UserData(Chip& chip) : Channel{chip, 6} {
        panel::add_choice("user_data",
                          {"no_read", "no_write", "no_init", "no_deinit", "no_wipe", "ok", "silent",
                           "short", "long", "oversized"},
                          [this](size_t choice) { fault_ = static_cast<Fault>(choice); });
    }

    void on_frame(Bytes payload) override {
        Frame request;
        if (payload.size() != sizeof request || fault_ == Fault::Silent) return;
        std::memcpy(&request, payload.data(), sizeof request);
        // The refusal is tested first, so a refused command has no effect. With "no_write" the
        // fault is 1, the number of `Write`.
        const bool done = fault_ != static_cast<Fault>(request.command) && execute(request);
        answer({done ? Ack : Nack});
        if (done && request.command == Read) send_block();
    }

    void on_halt() override { open_ = false; }
    void describe(Report& report) const override { report.add("user_data_open", open_); }

private:
    /// The first five refuse the command of the same number.
    enum class Fault { None = Ack, Silent, Short, Long, Oversized };

    bool execute(const Frame& request) {
        // `NwpInit` opens the block, and until then every other command is refused. `NwpDeinit`
        // passes this test before it closes the block, so a second one in a row fails.
        if (request.command == NwpInit) open_ = true;
        if (!open_) return false;
        if (request.command == NwpDeinit) open_ = false;
        if (request.command == Wipe) std::ranges::fill(block(), std::byte{0xFF});
        if (request.command == Write) return program(request);
        return request.command <= Wipe;
    }

    /// As with any flash, a write only clears bits.
    bool program(const Frame& request) {
        // The size is checked first, so the subtraction can't wrap. A full piece of 512 bytes may
        // start at 19968 at the latest.
        if (request.size > kPieceSize || request.address > kBlockSize - request.size) return false;
        // Writing 0xF0 over 0x3C leaves 0x30. After a `Wipe` the bytes are 0xFF and take any value
        // unchanged.
        for (size_t i = 0; i < request.size; ++i) block()[request.address + i] &= request.data[i];
        return true;
    }

    void send_block() {
        // The short block ends inside a piece: 19 full ones and one of 272 bytes. The long one
        // sends the block twice, as the address below wraps at its end.
        const size_t total = fault_ == Fault::Short  ? 10'000
                             : fault_ == Fault::Long ? 2 * kBlockSize
                                                     : kBlockSize;
        for (uint32_t address = 0; address < total; address += kPieceSize) {
            Frame piece{Read, address,
                        static_cast<uint32_t>(std::min(total - address, kPieceSize))};
            // The block is a whole number of pieces, 40 of them, so a copy that starts at a
            // wrapped address does not run past the end.
            std::copy_n(&block()[address % kBlockSize], piece.size, piece.data.begin());
            // Just the size field is false; the data and the length of the frame are as usual.
            if (fault_ == Fault::Oversized) piece.size = 4096;
            answer(piece);
        }
    }

    void answer(const Frame& frame) {
        send({reinterpret_cast<const uint8_t*>(&frame), sizeof frame});
    }
    std::span<std::byte> block() const { return flash_.bytes(); }

    PersistentMemory flash_{"user_data.bin", kBlockSize, random_fill};
    Fault fault_ = Fault::None;
    bool open_ = false;
};

} // namespace

void add_user_data(Chip& chip) {
    add<UserData>(chip);
}

} // namespace sim::coprocessor
