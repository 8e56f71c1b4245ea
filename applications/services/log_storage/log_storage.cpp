/*
 * Collects two logs, this processor's and the co-processor's, and writes them to a file on
 * request. The log handler and the serial callback only push bytes into a small stream, and the
 * service thread's event loop moves them from there into a ring. Public calls are queued to that
 * same thread, so the rings and the suspension count are touched by it alone and need no lock. A
 * dump first empties each stream, then writes the whole lines of its ring under a heading.
 */
#include "applications/services/log_storage/log_storage.h"

#include "applications/services/device_info/device_info.h"
#include "applications/services/log_storage/log_ring.h"
#include "lib/bytes/bytes.h"
#include "lib/storage/scoped_file.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/serial_control.h"

#include <atomic>

namespace {

constexpr char TAG[] = "LogStorage";

constexpr size_t kRingSize = 16384;
constexpr size_t kStreamSize = 256;
constexpr uint32_t kRemoteBaudRate = 230400;

/// One log on its way from any thread or interrupt into a ring that the service thread owns.
class Capture : vesk::Pinned {
public:
    // Members are built in the order of their declaration. watch_ is the last, so drain() finds
    // the ring and the stream ready, and it is the first to go on destruction.
    Capture(vesk::EventLoop& loop, const char* overrun_warning)
        : overrun_warning_{overrun_warning}, watch_{loop.watch(rx_stream_.handle(),
                                                               VeskEventLoopEventIn,
                                                               [this] { drain(); })} {}

    /// Never waits: what does not fit is lost.
    void put(ByteView data) {
        // The stream may take only the first part of the data. The flag is atomic because the
        // service thread clears it while a writer may be setting it.
        if (rx_stream_.send(data, 0) != data.size()) did_overrun_ = true;
    }

    bool write_to(ScopedFile& file) {
        // Bytes may still wait in the stream for their loop event; without this the dump would
        // miss the newest ones.
        drain();
        const auto [older, newer] = base_.log_storage_base_internal_snapshot();
        return (older.empty() || file.write(older)) && (newer.empty() || file.write(newer));
    }

private:
    void drain() {
        std::array<uint8_t, kStreamSize> piece;
        while (const size_t size = rx_stream_.receive(piece, 0)) {
            base_.log_storage_base_internal_capture(text_view(ByteView{piece}.first(size)));
        }
        // Only now has the stream room for the warning, which would otherwise overrun it again.
        if (did_overrun_.exchange(false)) VESK_LOG_W(TAG, "%s", overrun_warning_);
    }

    const char* overrun_warning_;
    LogStorageBase base_{kRingSize};
    vesk::StreamBuffer rx_stream_{kStreamSize};
    std::atomic<bool> did_overrun_ = false;
    vesk::Subscription watch_;
};

/// This processor's log, as one of the log's outputs.
class LogStorageLocal : public Capture {
public:
    explicit LogStorageLocal(vesk::EventLoop& loop) : Capture{loop, "Local log overrun occurred"} {
        vesk_check(vesk_log_add_handler({log_storage_local_on_log, this}));
    }

private:
    static void log_storage_local_on_log(const uint8_t* data, size_t size, void* context) {
        static_cast<LogStorageLocal*>(context)->put({data, size});
    }
};

/// The co-processor's log, from its serial port.
class LogStorageRemote : public Capture {
public:
    explicit LogStorageRemote(vesk::EventLoop& loop)
        : Capture{loop, "Remote log overrun occurred"} {
        log_storage_remote_start();
    }

    void suspend() {
        if (suspend_nesting_count_++ == 0) log_storage_remote_stop();
    }

    void resume() {
        // Only the step from 1 to 0 takes the port back, as only the one from 0 to 1 gave it up. A
        // resume without a suspension is ignored, or the unsigned count would wrap around.
        if (suspend_nesting_count_ > 0 && --suspend_nesting_count_ == 0) log_storage_remote_start();
    }

private:
    void log_storage_remote_start() {
        serial_ = vesk_hal_serial_control_acquire(VeskHalSerialIdUsart2);
        vesk_check(serial_);
        vesk_hal_serial_init(serial_, kRemoteBaudRate);
        // The callback is set before reception starts and removed after it stops, so no byte
        // arrives without a receiver.
        vesk_hal_serial_set_rx_callback(serial_, on_receive, this);
        vesk_hal_serial_async_rx_start(serial_, false);
    }

    void log_storage_remote_stop() {
        vesk_hal_serial_async_rx_stop(serial_);
        vesk_hal_serial_set_rx_callback(serial_, nullptr, nullptr);
        vesk_hal_serial_control_release(std::exchange(serial_, nullptr));
    }

    static void on_receive(VeskHalSerialHandle* serial, VeskHalSerialRxEvent events,
                           void* context) {
        if (!(events & VeskHalSerialRxEventData)) return;
        // One event may find several bytes waiting, so this reads until none is left.
        while (vesk_hal_serial_rx_available(serial)) {
            const uint8_t byte = vesk_hal_serial_rx(serial);
            static_cast<LogStorageRemote*>(context)->put({&byte, 1});
        }
    }

    VeskHalSerialHandle* serial_ = nullptr;
    uint32_t suspend_nesting_count_ = 0;
};

} // namespace

struct LogStorage {
    // Comes first because the call queue and both captures attach to it while they are built.
    vesk::EventLoop event_loop;
    vesk::CallQueue calls{event_loop, 4};
    vesk::Record<Storage> storage{RECORD_STORAGE};
    LogStorageLocal local{event_loop};
    LogStorageRemote remote{event_loop};
};

namespace {

bool dump(LogStorage& instance, const char* path) {
    ScopedFile file{instance.storage.get(), path, FSAM_WRITE, FSOM_CREATE_ALWAYS};
    if (!file) {
        VESK_LOG_E(TAG, "Failed to open file %s", path);
        return false;
    }
    const vesk::Record<DeviceInfo> info{"device_info"};
    // The chain ends at the first failure. close() belongs to it because the last data may fail
    // only when flushed, so the outcome is logged after closing and is not part of this dump.
    const bool saved = file.write("[------ Device Info ------]\r\n") &&
                       file.write(device_info_format(info.get())) &&
                       file.write("\r\n[------ STM32U5 ------]\r\n") &&
                       instance.local.write_to(file) &&
                       file.write("\r\n[------ SiWG917 ------]\r\n") &&
                       instance.remote.write_to(file) && file.close();
    if (saved) {
        VESK_LOG_I(TAG, "Log dump saved to %s", path);
    } else {
        VESK_LOG_E(TAG, "Failed to write log data to file");
    }
    return saved;
}

} // namespace

int32_t log_storage_srv(void*) {
    LogStorage instance;
    // Published only when every member is built, so no client reaches a half-built service. The
    // instance lives on this thread's stack for as long as the loop runs.
    vesk_record_create("log_storage", &instance);
    instance.event_loop.run();
    return 0;
}

bool log_storage_dump(LogStorage* instance, const char* path) {
    vesk_check(instance);
    // The caller blocks until the work is done, which is what lets the lambda refer to the
    // caller's variables.
    return instance->calls.call(
        [&] { return dump(*instance, path ? path : kLogStorageDefaultPath); });
}

void log_storage_suspend_remote(LogStorage* instance) {
    vesk_check(instance);
    instance->calls.call([&] { instance->remote.suspend(); });
}

void log_storage_resume_remote(LogStorage* instance) {
    vesk_check(instance);
    instance->calls.call([&] { instance->remote.resume(); });
}
