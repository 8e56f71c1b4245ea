#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "sim/command_line.h"
#include "sim/core/host.h"
#include "sim/core/machine.h"
#include "sim/core/options.h"
#include "sim/core/part.h"
#include "sim/core/state_folder.h"
#include "sim/panel_server.h"

namespace {

/// Loading the object anew gives every static of the firmware its initial value, as a reset does.
class SharedObjectImage : public sim::machine::Image {
public:
    explicit SharedObjectImage(std::string path) : path_{std::move(path)} {}

    const platform::VectorTable& load() override {
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        const void* const table = handle_ ? dlsym(handle_, "kelmo_vector_table") : nullptr;
        if (!table) throw std::runtime_error{std::string{"cannot load the firmware: "} + dlerror()};
        return *static_cast<const platform::VectorTable*>(table);
    }

    void unload() override {
        dlclose(handle_);
        if (dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            throw std::runtime_error{"the firmware image cannot be unloaded"};
        }
    }

private:
    std::string path_;
    void* handle_ = nullptr;
};

/// Ends the run at Ctrl+C. Should the firmware hang where it cannot be stopped, a second one or
/// two seconds end the process.
class QuitSignal : public sim::host::Source {
public:
    QuitSignal() {
        std::signal(SIGPIPE, SIG_IGN);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, ring);
    }

    void prepare(std::vector<pollfd>& descriptors) override {
        descriptors.push_back({bell_, POLLIN, 0});
    }

    void dispatch(std::span<const pollfd> descriptors) override {
        if (descriptors[0].revents) sim::machine::quit();
    }

    bool is_peer() const override { return false; }

private:
    static void ring(int signal) {
        std::signal(signal, SIG_DFL);
        alarm(2);
        eventfd_write(bell_, 1);
    }

    static inline const int bell_ = eventfd(0, EFD_CLOEXEC);
};

int run(int argc, char** argv) {
    if (const auto status = sim::parse_command_line(argc, argv)) return *status;
    const sim::Options& options = sim::options();
    SharedObjectImage image{options.firmware.empty()
                                ? sim::build_path("firmware.so")
                                : std::filesystem::absolute(options.firmware).string()};

    const QuitSignal quit_signal;
    const uint16_t panel_port = sim::start_panel_server(options.panel_port);
    sim::open_state_folder();
    sim::build_board();
    sim::announce_port("panel", panel_port);
    sim::write_ports_file();
    std::fprintf(stderr, "kelmo-sim: the panel is at http://127.0.0.1:%u/ (Ctrl+C ends)\n",
                 panel_port);

    sim::machine::run(image);
    sim::dismantle_board();
    unlink(sim::state_path("ports.json").c_str());
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    int status = EXIT_FAILURE;
    try {
        status = run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kelmo-sim: %s\n", error.what());
    }
    // The panel's threads may still be waiting for the board, so nothing is left to destructors.
    std::fflush(nullptr);
    std::_Exit(status);
}
