/// One visit to the boot loader: through its menu, to its version or to an installed image.
#pragma once

#include "applications/services/sl_updater/boot_loader_port.h"
#include "applications/services/sl_updater/sl_updater.h"
#include "lib/kermit/kermit.h"
#include "lib/storage/scoped_file.h"

/// It has either a file to send or, for a probe, a place for the version.
struct BootLoaderJob {
    ScopedFile* firmware_file = nullptr;
    std::string* bootloader_version = nullptr;
    bool is_stack_image = false;
    uint8_t install_timeout_seconds = 1;
    uint8_t baud_throttle = 0;
    SlUpdaterProgressCallback progress_callback{};
};

class BootLoaderDialogue : vesk::Pinned {
public:
    BootLoaderDialogue(BootLoaderPort& port, const BootLoaderJob& job);

    /// Blocks until the job is done (true), has failed or the boot loader has fallen silent.
    bool run();

private:
    enum class Si917BootloaderState : uint8_t {
        Init,
        Boot,
        ChangeBaudRate,
        ChangeBaudRateNewLeader,
        ChangeBaudRateSuccess,
        SetImageType,
        SetImageSlot,
        KermitInit,
        KermitSend,
        WaitInstall,
        InstallSuccess,
        InstallFail,
    };
    using enum Si917BootloaderState;

    void on_data();
    void on_silence();
    void on_tick();

    /// Each of these does what the text received so far calls for, and returns the next state.
    Si917BootloaderState step();
    Si917BootloaderState greet();
    Si917BootloaderState read_banner();
    Si917BootloaderState choose_baud_rate();
    Si917BootloaderState confirm_baud_rate();
    Si917BootloaderState choose_image_type();
    Si917BootloaderState choose_slot();
    Si917BootloaderState start_transfer();
    Si917BootloaderState continue_transfer();
    Si917BootloaderState read_verdict();

    /// Forgets all the text when it holds `prompt`.
    bool take_prompt(std::string_view prompt);
    std::optional<size_t> read_block(std::span<uint8_t> buffer);
    void report(SlUpdaterProgressPhase phase, uint64_t percentage) const;
    void finish();

    BootLoaderPort& port_;
    const BootLoaderJob& job_;
    const KermitPtr kermit_;
    Si917BootloaderState state_ = Init;
    std::string rx_string_;
    bool is_install_timeout_set_ = false;
    vesk::EventLoop event_loop_;
    vesk::LoopTimer idle_timer_{event_loop_, VeskEventLoopTimerTypePeriodic,
                                [this] { on_silence(); }};
};
