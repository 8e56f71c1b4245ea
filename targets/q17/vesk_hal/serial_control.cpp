/*
 * Hands each serial port to one owner at a time and lends a free one to the log console. The
 * public functions pass their work as lambdas through a call queue to a single thread, which runs
 * them one after another, so the handles and console settings need no lock.
 * `vesk_hal_serial_control_init` comes first and waits until that thread has published its arbiter
 * in `control`. Acquiring the console's port closes the console but keeps its settings, and
 * releasing that port starts it again from them.
 */
#include "vesk_hal/serial_control.h"

#include <array>

#include "lib/vesk/vesk.h"

namespace {

constexpr uint32_t kQueueDepth = 8;
// Has to hold the arbiter too, which is a local variable of `serve`.
constexpr size_t kStackSize = 768;
constexpr uint32_t kConsoleBaudRate = 230400;
constexpr uint32_t kMinLogBaudRate = 9600;
constexpr uint32_t kMaxLogBaudRate = 4'000'000;

// Waits without limit, so a message is not cut short when the FIFO is full.
void vesk_hal_serial_control_log_callback(const uint8_t* data, size_t size, void* context) {
    if (size == 0) return;
    vesk_hal_serial_tx(static_cast<VeskHalSerialHandle*>(context), data, size, VeskWaitForever);
}

/// Lives on the arbiter's thread, which alone touches it; others come through `calls`.
class VeskHalSerialControl : vesk::Pinned {
public:
    vesk::CallQueue calls{kQueueDepth};

    VeskHalSerialControl() {
        for (uint8_t id = 0; id < handles_.size(); ++id) {
            handles_[id] = {static_cast<VeskHalSerialId>(id), false};
        }
    }

    // Counts owners only: the port that the console uses reads as free.
    bool is_busy(VeskHalSerialId id) const { return handles_[id].in_use; }

    VeskHalSerialHandle* acquire(VeskHalSerialId id) {
        if (is_busy(id)) return nullptr;
        // The console must close the port before it is handed out, since `vesk_hal_serial_init` is
        // fatal on an open one.
        if (id == log_config_serial_id_) stop_logging();
        handles_[id].in_use = true;
        return &handles_[id];
    }

    // Works for an owner who never opened the port, as closing is then a no-op.
    void release(VeskHalSerialHandle* handle) {
        vesk_assert(handle->in_use);
        vesk_hal_serial_deinit(handle);
        handle->in_use = false;
        if (handle->id == log_config_serial_id_) start_logging();
    }

    void set_logging(VeskHalSerialId id, uint32_t baud_rate) {
        log_config_serial_id_ = id;
        log_config_serial_baud_rate_ = baud_rate;
        // Goes by `log_serial_` and not by the new settings, so it closes the old port. If the new
        // port is busy, the settings wait for `release`.
        stop_logging();
        if (id != VeskHalSerialIdMax && !is_busy(id)) start_logging();
    }

private:
    // Built from `log_serial_`, so that field must be the same when the handler is removed as when
    // it was added.
    VeskLogHandler log_handler() const {
        return {vesk_hal_serial_control_log_callback, log_serial_};
    }

    void start_logging() {
        log_serial_ = &handles_[log_config_serial_id_];
        vesk_hal_serial_init(log_serial_, log_config_serial_baud_rate_);
        // Added after the port is open and removed before it closes, so no message meets a closed
        // port.
        vesk_log_add_handler(log_handler());
    }

    void stop_logging() {
        if (!log_serial_) return;
        vesk_log_remove_handler(log_handler());
        vesk_hal_serial_deinit(log_serial_);
        log_serial_ = nullptr;
    }

    std::array<VeskHalSerialHandle, VeskHalSerialIdMax> handles_{};
    VeskHalSerialId log_config_serial_id_ = VeskHalSerialIdMax;
    uint32_t log_config_serial_baud_rate_ = 0;
    VeskHalSerialHandle* log_serial_ = nullptr;
};

VeskHalSerialControl* control = nullptr;

int32_t serve(void* started) {
    // Lives as long as the program, because the loop below never ends.
    VeskHalSerialControl instance;
    control = &instance;
    static_cast<VeskApiLock*>(started)->unlock();
    for (;;) instance.calls.serve_one(VeskWaitForever);
}

} // namespace

void vesk_hal_serial_control_init() {
    vesk_check(!control);
    // The new thread uses this local, so the function must not return before the wait is over.
    VeskApiLock started;
    VeskThread* thread =
        vesk_thread_alloc_service("SerialControlDriver", kStackSize, serve, &started);
    vesk_thread_set_priority(thread, VeskThreadPriorityHighest);
    vesk_thread_start(thread);
    started.wait();

    vesk_hal_serial_control_set_logging_config(VeskHalSerialIdUsart6, kConsoleBaudRate);
}

VeskHalSerialHandle* vesk_hal_serial_control_acquire(VeskHalSerialId id) {
    vesk_check(control && id < VeskHalSerialIdMax);
    return control->calls.call([&] { return control->acquire(id); });
}

void vesk_hal_serial_control_release(VeskHalSerialHandle* handle) {
    vesk_check(control && handle);
    control->calls.call([&] { control->release(handle); });
}

bool vesk_hal_serial_control_is_busy(VeskHalSerialId id) {
    vesk_check(control && id < VeskHalSerialIdMax);
    return control->calls.call([&] { return control->is_busy(id); });
}

// Before the arbiter has started a valid call does nothing. The baud rate is checked even when the
// console is being turned off.
void vesk_hal_serial_control_set_logging_config(VeskHalSerialId id, uint32_t baud_rate) {
    vesk_check(id <= VeskHalSerialIdMax);
    vesk_check(baud_rate >= kMinLogBaudRate && baud_rate <= kMaxLogBaudRate);
    if (control) control->calls.call([&] { control->set_logging(id, baud_rate); });
}
