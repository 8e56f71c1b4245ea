/// Transactions on any I2C bus; "i2c_config.cpp" describes this board's.
#include "vesk_hal/i2c.h"

#include <algorithm>
#include <span>
#include <type_traits>

#include "lib/toolbox/timers.h"
#include "lib/vesk/vesk.h"

namespace {

namespace port = platform::i2c;

constexpr char TAG[] = "VeskHalI2c";
// The length goes to the port as a `uint8_t`, so longer data is split into chunks of this size.
constexpr size_t kMaxChunk = 255;

// Chooses what goes onto the bus before the data. A resumed transfer continues the previous one,
// so it sends no start and no address.
port::Start start_signal(VeskHalI2cBegin begin, bool ten_bit, bool read) {
    if (begin == VeskHalI2cBeginResume) return port::Start::None;
    if (!read) return port::Start::Write;
    // After the write that came before a restart, the slave already knows its full address.
    const bool addressed = begin == VeskHalI2cBeginRestart && ten_bit;
    return addressed ? port::Start::Read10BitHeaderOnly : port::Start::Read;
}

// Chooses how the last chunk ends: with a STOP, with the bus held for a restart, or, for the
// remaining value, with the transfer left open for a resume.
port::End end_mode(VeskHalI2cEnd end) {
    if (end == VeskHalI2cEndStop) return port::End::AutoStop;
    return end == VeskHalI2cEndAwaitRestart ? port::End::Software : port::End::Reload;
}

// A STOP without either completion flag means that the transfer ended early, for example after a
// NACK.
bool is_aborted(uint32_t flags) {
    return (flags & port::kStop) && !(flags & (port::kComplete | port::kCompleteReload));
}

/// One call's use of the bus. It writes if `Byte` is const, and reads otherwise.
template <typename Byte>
class Transaction {
public:
    // The timer starts here, so one deadline covers the wait for the bus and every chunk. The
    // handle must be the one that has acquired the bus.
    Transaction(const VeskHalI2cBusHandle* handle, uint32_t timeout_ms)
        : i2c_{handle->bus->i2c}, timer_{precise_timer_create(timeout_ms * 1000)} {
        vesk_check(handle->bus->current_handle == handle);
    }

    bool run(uint16_t address, bool ten_bit, std::span<Byte> data, VeskHalI2cBegin begin,
             VeskHalI2cEnd end) {
        // Only a fresh start waits for the bus. For a restart or a resume the bus is still held by
        // the previous part, so the wait would run into the timeout.
        if (begin == VeskHalI2cBeginStart && !wait_for_free_bus()) return false;

        port::Start start = start_signal(begin, ten_bit, kRead);
        // Runs at least once, so empty data still makes one transfer of length 0. With 600 bytes
        // the chunks are 255, 255 and 90; the first two end in a reload and the third as the
        // caller asked.
        do {
            const auto chunk = data.first(std::min(data.size(), kMaxChunk));
            data = data.subspan(chunk.size());
            const port::End chunk_end = data.empty() ? end_mode(end) : port::End::Reload;

            port::start(i2c_,
                        {address, ten_bit, static_cast<uint8_t>(chunk.size()), chunk_end, start});
            const bool done = move_bytes(chunk) && wait_for_end(chunk_end);
            // Cleared after success and failure alike, so that an old STOP or NACK cannot be taken
            // for the result of the next chunk.
            port::clear_flags(i2c_, port::kStop | port::kNack);
            if (!done) return false;
            // Later chunks carry on the same transfer, so only the first sends a start and the
            // address.
            start = port::Start::None;
        } while (!data.empty());
        return true;
    }

private:
    static constexpr bool kRead = !std::is_const_v<Byte>;

    bool wait_for_free_bus() const {
        return precise_timer_wait_for(timer_, [&] { return !(port::flags(i2c_) & port::kBusy); });
    }

    // Moves one byte whenever the flags allow it. Success depends only on whether all bytes were
    // moved, so a read whose last byte comes with the STOP still counts as complete.
    bool move_bytes(std::span<Byte> bytes) const {
        auto next = bytes.begin();
        for (bool give_up = false; next != bytes.end() && !give_up;) {
            // The last byte of a read comes together with the STOP, so one more move is allowed.
            const uint32_t flags = port::flags(i2c_);
            // Decided from the same flags as the move below, which still runs in this pass; the
            // loop ends afterwards.
            give_up = is_aborted(flags) || precise_timer_is_expired(timer_);
            if constexpr (kRead) {
                if (flags & port::kRxFull) *next++ = port::read(i2c_);
            } else {
                if (flags & port::kTxEmpty) port::write(i2c_, *next++);
            }
        }
        return next == bytes.end();
    }

    // Waits for the STOP if the chunk ends in one, and otherwise for either completion flag, as
    // the bus is then still held.
    bool wait_for_end(port::End end) const {
        const uint32_t wanted =
            end == port::End::AutoStop ? port::kStop : port::kComplete | port::kCompleteReload;
        for (;;) {
            // A NACK of the last byte ends in a STOP too, so it has to be looked for.
            const uint32_t flags = port::flags(i2c_);
            // Has to come before the test for `wanted`: with an automatic STOP, a refused last
            // byte would otherwise pass as success.
            if ((flags & port::kNack) && (flags & port::kStop)) return false;
            if (flags & wanted) return true;
            // Tested last, so a transfer that has finished is reported as done even if the time
            // has just run out.
            if (precise_timer_is_expired(timer_)) return false;
        }
    }

    port::Instance i2c_;
    PreciseTimer timer_;
};

} // namespace

void vesk_hal_i2c_init_early() {
    vesk_hal_i2c_bus_1.callback(&vesk_hal_i2c_bus_1, VeskHalI2cBusEventInit);
}

void vesk_hal_i2c_deinit_early() {
    vesk_hal_i2c_bus_1.callback(&vesk_hal_i2c_bus_1, VeskHalI2cBusEventDeinit);
}

void vesk_hal_i2c_init() {
    VESK_LOG_I(TAG, "Init OK");
}

void vesk_hal_i2c_acquire(const VeskHalI2cBusHandle* handle) {
    vesk_check(handle);
    VeskHalI2cBus* bus = handle->bus;
    // The lock event comes first, before the owner is read or changed. Then the bus is activated,
    // and last the handle, which can rely on a running bus.
    bus->callback(bus, VeskHalI2cBusEventLock);
    vesk_check(bus->current_handle == nullptr);
    bus->current_handle = handle;
    bus->callback(bus, VeskHalI2cBusEventActivate);
    handle->callback(handle, VeskHalI2cBusHandleEventActivate);
}

// Undoes the acquire in reverse order. Only the handle that holds the bus may release it.
void vesk_hal_i2c_release(const VeskHalI2cBusHandle* handle) {
    vesk_check(handle && handle->bus->current_handle == handle);
    VeskHalI2cBus* bus = handle->bus;
    handle->callback(handle, VeskHalI2cBusHandleEventDeactivate);
    bus->callback(bus, VeskHalI2cBusEventDeactivate);
    // Cleared before the unlock event, because the next acquire expects to find no owner.
    bus->current_handle = nullptr;
    bus->callback(bus, VeskHalI2cBusEventUnlock);
}

bool vesk_hal_i2c_tx_ext(const VeskHalI2cBusHandle* handle, uint16_t address, bool ten_bit,
                         const uint8_t* data, size_t size, VeskHalI2cBegin begin, VeskHalI2cEnd end,
                         uint32_t timeout_ms) {
    vesk_check(handle);
    // The const element type makes this a write; the read below uses the plain type.
    return Transaction<const uint8_t>{handle, timeout_ms}.run(address, ten_bit, {data, size}, begin,
                                                              end);
}

bool vesk_hal_i2c_rx_ext(const VeskHalI2cBusHandle* handle, uint16_t address, bool ten_bit,
                         uint8_t* data, size_t size, VeskHalI2cBegin begin, VeskHalI2cEnd end,
                         uint32_t timeout_ms) {
    vesk_check(handle);
    return Transaction<uint8_t>{handle, timeout_ms}.run(address, ten_bit, {data, size}, begin, end);
}

bool vesk_hal_i2c_tx(const VeskHalI2cBusHandle* handle, uint8_t address, const uint8_t* data,
                     size_t size, uint32_t timeout_ms) {
    vesk_check(timeout_ms > 0);
    return vesk_hal_i2c_tx_ext(handle, address, false, data, size, VeskHalI2cBeginStart,
                               VeskHalI2cEndStop, timeout_ms);
}

bool vesk_hal_i2c_trx(const VeskHalI2cBusHandle* handle, uint8_t address, const uint8_t* tx_data,
                      size_t tx_size, uint8_t* rx_data, size_t rx_size, uint32_t timeout_ms) {
    // The write ends in a STOP and the read begins with a new start, so this is not a repeated
    // start. The read is skipped if the write fails. Each half has its own timeout, so the call
    // may take up to twice `timeout_ms`.
    return vesk_hal_i2c_tx(handle, address, tx_data, tx_size, timeout_ms) &&
           vesk_hal_i2c_rx_ext(handle, address, false, rx_data, rx_size, VeskHalI2cBeginStart,
                               VeskHalI2cEndStop, timeout_ms);
}

bool vesk_hal_i2c_read_reg_8(const VeskHalI2cBusHandle* handle, uint8_t address, uint8_t reg,
                             uint8_t* data, uint32_t timeout_ms) {
    return vesk_hal_i2c_read_mem(handle, address, reg, data, 1, timeout_ms);
}

bool vesk_hal_i2c_read_mem(const VeskHalI2cBusHandle* handle, uint8_t address, uint8_t mem_addr,
                           uint8_t* data, size_t len, uint32_t timeout_ms) {
    // The register number is sent as a write of one byte. Pointing at the parameter works because
    // the write has finished before this function returns.
    return vesk_hal_i2c_trx(handle, address, &mem_addr, 1, data, len, timeout_ms);
}

bool vesk_hal_i2c_write_reg_8(const VeskHalI2cBusHandle* handle, uint8_t address, uint8_t reg,
                              uint8_t value, uint32_t timeout_ms) {
    // The register number and the value go out in one write, so no STOP comes between them.
    const uint8_t bytes[] = {reg, value};
    return vesk_hal_i2c_tx(handle, address, bytes, sizeof bytes, timeout_ms);
}

bool vesk_hal_i2c_write_reg_16(const VeskHalI2cBusHandle* handle, uint8_t address, uint8_t reg,
                               uint16_t value, uint32_t timeout_ms) {
    // The high byte goes first: 0x1234 is sent as `reg`, 0x12, 0x34.
    const uint8_t bytes[] = {reg, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return vesk_hal_i2c_tx(handle, address, bytes, sizeof bytes, timeout_ms);
}
