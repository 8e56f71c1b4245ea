#include "applications/services/sl_updater/boot_loader_dialogue.h"

#include <algorithm>
#include <array>
#include <cinttypes>

namespace {

constexpr char TAG[] = "SlUpdater";

constexpr uint32_t kWatchdogMs = 3000;
constexpr uint32_t kTickMs = 100;
constexpr uint32_t kMenuDelayMs = 10;
constexpr uint8_t kKermitTimeoutSeconds = 2;
constexpr uint8_t kLeader = 'U';
constexpr uint8_t kBaudRateMenuKey = 'b';
/// Far more than any menu; older text is dropped.
constexpr size_t kMaxText = 4096;

struct BaudRate {
    uint8_t choice;
    uint32_t baudrate;
};

/// By throttle.
constexpr BaudRate sl_updater_baudrate[] = {
    {'4', 921600}, {'3', 460800}, {'2', 230400}, {'5', 115200}, {'1', 38400}, {'0', 9600},
};

struct ImageMenu {
    uint8_t type_key;
    const char* slot_prompt;
    uint8_t slot_key;
    const char* send_prompt;
};

constexpr ImageMenu kStackMenu{'B', "Enter Wireless Image No(0-f)", '0',
                               "Send NWP firmware(*.rps) "};
constexpr ImageMenu kApplicationMenu{'4', "Enter M4 Image No(1-f)", '1',
                                     "Send MCU firmware(*.rps)"};

const BaudRate& baud_rate_of(const BootLoaderJob& job) {
    return sl_updater_baudrate[std::min<size_t>(job.baud_throttle,
                                                std::size(sl_updater_baudrate) - 1)];
}

const ImageMenu& menu_of(const BootLoaderJob& job) {
    return job.is_stack_image ? kStackMenu : kApplicationMenu;
}

uint32_t install_timeout_ms(const BootLoaderJob& job) {
    return std::max<uint32_t>(job.install_timeout_seconds * 1000U, 1);
}

} // namespace

BootLoaderDialogue::BootLoaderDialogue(BootLoaderPort& port, const BootLoaderJob& job)
    : port_{port}, job_{job},
      kermit_{kermit_alloc({
          .src_file_read = [this](std::span<uint8_t> buffer) { return read_block(buffer); },
          .comms_send = [this](std::span<const uint8_t> bytes) { return port_.send(bytes); },
      })} {}

bool BootLoaderDialogue::run() {
    const vesk::Subscription reception =
        event_loop_.watch(port_.rx_buffer().handle(), VeskEventLoopEventIn, [this] { on_data(); });
    event_loop_.set_tick(kTickMs, [this] { on_tick(); });
    idle_timer_.start(kWatchdogMs);
    port_.send(0x00);
    event_loop_.run();
    return state_ == InstallSuccess;
}

void BootLoaderDialogue::on_data() {
    if (rx_string_.size() > kMaxText) rx_string_.erase(0, kMaxText / 2);
    std::array<uint8_t, 64> chunk;
    while (const size_t count = port_.rx_buffer().receive(chunk, 0)) {
        rx_string_.append(chunk.begin(), chunk.begin() + count);
    }
    if (rx_string_.empty()) return;

    state_ = step();
    idle_timer_.restart();
    if (state_ == InstallSuccess || state_ == InstallFail) finish();
}

void BootLoaderDialogue::on_silence() {
    if (state_ == WaitInstall && !std::exchange(is_install_timeout_set_, true)) {
        VESK_LOG_D(TAG, "Setting install timeout to %d seconds", job_.install_timeout_seconds);
        idle_timer_.start(install_timeout_ms(job_));
        return;
    }
    VESK_LOG_E(TAG, "Watchdog expired");
    finish();
}

void BootLoaderDialogue::on_tick() {
    if (!is_install_timeout_set_) return;
    const uint32_t timeout = install_timeout_ms(job_);
    const uint32_t elapsed = timeout - std::min(timeout, idle_timer_.remaining());
    report(SlUpdaterProgressPhaseAwaitingInstall, elapsed * 100 / timeout);
}

auto BootLoaderDialogue::step() -> Si917BootloaderState {
    switch (state_) {
    case Init: return greet();
    case Boot: return read_banner();
    case ChangeBaudRate: return choose_baud_rate();
    case ChangeBaudRateNewLeader:
        port_.send(kLeader);
        VESK_LOG_D(TAG, "New Leader sent: %c", kLeader);
        [[fallthrough]];
    case ChangeBaudRateSuccess: return confirm_baud_rate();
    case SetImageType: return choose_image_type();
    case SetImageSlot: return choose_slot();
    case KermitInit: return start_transfer();
    case KermitSend: return continue_transfer();
    case WaitInstall: return read_verdict();
    case InstallSuccess:
    case InstallFail: break;
    }
    return state_;
}

auto BootLoaderDialogue::greet() -> Si917BootloaderState {
    if (!take_prompt("Enter 'U'")) return state_;
    port_.send(kLeader);
    VESK_LOG_D(TAG, "Leader sent: %c", kLeader);
    return Boot;
}

auto BootLoaderDialogue::read_banner() -> Si917BootloaderState {
    const size_t start = rx_string_.find("BootLoader Version");
    const size_t end = rx_string_.rfind('\r');
    if (job_.bootloader_version && end != std::string::npos && start < end) {
        *job_.bootloader_version = rx_string_.substr(start, end - start);
        VESK_LOG_I(TAG, "Probe success");
        return InstallSuccess;
    }
    if (!take_prompt("Change UART Baud Rate\r\n")) return state_;
    port_.send(kBaudRateMenuKey);
    VESK_LOG_D(TAG, "UART Baud Rate change request sent: %c", kBaudRateMenuKey);
    return ChangeBaudRate;
}

auto BootLoaderDialogue::choose_baud_rate() -> Si917BootloaderState {
    if (!take_prompt("5 115200\r\n")) return state_;
    const BaudRate& wanted = baud_rate_of(job_);
    port_.send(wanted.choice);
    if (const std::optional<uint32_t> measured = port_.change_baud_rate(wanted.baudrate, kLeader)) {
        VESK_LOG_D(TAG, "Baud rate auto set %" PRIu32, *measured);
    } else {
        VESK_LOG_E(TAG, "Baud rate auto set failed");
    }
    return ChangeBaudRateNewLeader;
}

auto BootLoaderDialogue::confirm_baud_rate() -> Si917BootloaderState {
    if (!take_prompt("Baud Rate was updated successfully!")) return ChangeBaudRateSuccess;
    VESK_LOG_I(TAG, "BL baud rate set to %" PRIu32, baud_rate_of(job_).baudrate);
    return SetImageType;
}

auto BootLoaderDialogue::choose_image_type() -> Si917BootloaderState {
    if (!take_prompt("Enter Next Command")) return state_;
    // A probe that has come this far has missed the version, and has nothing to send.
    if (!job_.firmware_file) return InstallFail;
    vesk_delay_ms(kMenuDelayMs);
    port_.send(menu_of(job_).type_key);
    return SetImageSlot;
}

auto BootLoaderDialogue::choose_slot() -> Si917BootloaderState {
    if (!take_prompt(menu_of(job_).slot_prompt)) return state_;
    port_.send(menu_of(job_).slot_key);
    return KermitInit;
}

auto BootLoaderDialogue::start_transfer() -> Si917BootloaderState {
    if (!take_prompt(menu_of(job_).send_prompt)) return state_;
    VESK_LOG_D(TAG, "Kermit init");
    return kermit_start(kermit_.get(), kKermitTimeoutSeconds) ? KermitSend : InstallFail;
}

auto BootLoaderDialogue::continue_transfer() -> Si917BootloaderState {
    const std::string received = std::exchange(rx_string_, {});
    if (!kermit_feed_serial_data(kermit_.get(), reinterpret_cast<const uint8_t*>(received.data()),
                                 received.size())) {
        VESK_LOG_E(TAG, "Kermit error");
        return InstallFail;
    }
    if (kermit_is_active(kermit_.get())) return state_;
    VESK_LOG_I(TAG, "Kermit upload complete");
    report(SlUpdaterProgressPhaseAwaitingInstall, 0);
    return WaitInstall;
}

auto BootLoaderDialogue::read_verdict() -> Si917BootloaderState {
    if (take_prompt("Upgradation Successful")) {
        VESK_LOG_I(TAG, "Install success");
        return InstallSuccess;
    }
    if (take_prompt("Upgradation Failed")) {
        VESK_LOG_E(TAG, "Install failed");
        return InstallFail;
    }
    return state_;
}

bool BootLoaderDialogue::take_prompt(std::string_view prompt) {
    if (rx_string_.find(prompt) == std::string::npos) return false;
    rx_string_.clear();
    return true;
}

std::optional<size_t> BootLoaderDialogue::read_block(std::span<uint8_t> buffer) {
    ScopedFile& file = *job_.firmware_file;
    const size_t count = file.read(buffer);
    if (file.error() != FSE_OK) return {};
    if (count > 0) report(SlUpdaterProgressPhaseUploading, file.tell() * 100 / (file.size() + 1));
    return count;
}

void BootLoaderDialogue::report(SlUpdaterProgressPhase phase, uint64_t percentage) const {
    if (job_.progress_callback) job_.progress_callback(phase, static_cast<uint8_t>(percentage));
}

void BootLoaderDialogue::finish() {
    VESK_LOG_D(TAG, "Stopping event loop, state: %d", static_cast<int>(state_));
    event_loop_.stop();
}
