/*
 * Runs a test body in a forked child that builds a simulated board and boots the firmware on it.
 * There run_board enters firmware_main, which starts the init thread, which starts the test
 * thread; that one runs the body and ends the process with an exit status for the parent. The log
 * lies in memory shared by both, so the parent can quote its tail on failure. log_until_stop forks
 * again from inside a body to see a statement stop the firmware.
 */
#include "tests/support/firmware_test.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "platform/memory.h"
#include "sim/core/machine.h"
#include "sim/core/options.h"
#include "sim/core/part.h"
#include "sim/core/state_folder.h"
#include "vesk_hal/init.h"
#include "vesk_hal/interrupt.h"

extern "C" {
void* __real_malloc(size_t size);
void __real_free(void* pointer);
int __real_fflush(FILE* stream);
}

// Firmware, models and the test share one C++ library here, so `new` serves whoever is running.
void* operator new(size_t size) {
    return sim::cpu::in_firmware() ? memmgr_heap_alloc(size ? size : 1) : __real_malloc(size);
}

void operator delete(void* pointer) noexcept {
    const auto heap = platform::memory::heap_region();
    // The address decides, not who is running, so firmware may delete what the host allocated.
    // Null lies outside the heap and goes to the host's free, which ignores it.
    if (pointer < heap.data() || pointer >= heap.data() + heap.size()) return __real_free(pointer);
    // A model cannot enter the firmware's heap; what a test gave it from there stays allocated.
    if (sim::cpu::in_firmware()) memmgr_heap_free(pointer);
}

void* operator new[](size_t size) {
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return operator new(size);
}

void operator delete(void* pointer, size_t) noexcept {
    operator delete(pointer);
}

void operator delete[](void* pointer) noexcept {
    operator delete(pointer);
}

void operator delete[](void* pointer, size_t) noexcept {
    operator delete(pointer);
}

namespace test {
namespace {

using namespace sim::literals;

constexpr sim::Time kVirtualTimeLimit = 3 * 3600_s;
constexpr unsigned kRealSecondsLimit = 300;

enum ExitStatus { Passed, Failed, Stopped = 70, Stuck };

/// Shared with child processes, so that the parent can read what a crashed one has logged.
struct Log {
    size_t size;
    char text[4 << 20];

    std::string_view from(size_t offset) const { return {text + offset, size - offset}; }
};

// With a private mapping, the parent would not see what the child writes after the fork.
Log& captured = *static_cast<Log*>(
    mmap(nullptr, sizeof(Log), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));

void (*test_body)() = nullptr;

void capture(const uint8_t* data, size_t size, void*) {
    // What no longer fits is dropped: with 10 bytes left, a message of 25 keeps its first 10. So
    // `size` cannot pass the end of `text`, and the subtraction cannot wrap.
    size = std::min(size, sizeof captured.text - captured.size);
    std::memcpy(captured.text + captured.size, data, size);
    captured.size += size;
}

[[noreturn]] void finish(ExitStatus status) {
    // _exit skips the usual flushing of streams, so buffered output has to be written first.
    __real_fflush(nullptr);
    _exit(status);
}

sim::Timer time_limit{[] { finish(Stuck); }};

/// Returns the wait status of a copy of this process that has run `action`.
template <class Action>
int in_child_process(const Action& action) {
    // Output still buffered at the fork would be printed by both processes.
    __real_fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Bounds real time, as time_limit bounds virtual time. SIGALRM then kills the child, and
        // explain names the signal.
        alarm(kRealSecondsLimit);
        action();
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

bool exited_with(int wait_status, ExitStatus status) {
    return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == status;
}

int32_t test_thread(void*) {
    test_body();
    // GoogleTest records failures in the child's own memory, which the parent cannot see, so the
    // result travels as the exit status.
    finish(testing::Test::HasFailure() ? Failed : Passed);
}

int32_t init_thread(void*) {
    vesk_hal_init();
    vesk_thread_set_current_priority(VeskThreadPriorityHighest);
    VeskThread* const thread = vesk_thread_alloc_ex("Test", 16384, test_thread, nullptr);
    vesk_thread_set_appid(thread, "test");
    vesk_thread_start(thread);
    vesk_background();
}

void firmware_main() {
    vesk_init();
    vesk_log_add_handler({capture, nullptr});
    vesk_hal_init_early();
    VeskThread* const init = vesk_thread_alloc_ex("Init", 4096, init_thread, nullptr);
    vesk_thread_set_priority(init, VeskThreadPriorityInit);
    vesk_thread_start(init);
    vesk_run();
}

/// Linked into the test, so it can start only once.
class TestImage : public sim::machine::Image {
    const platform::VectorTable& load() override { return vectors_; }
    // Ends the child with Stopped, the one status that log_until_stop takes as a stop.
    void unload() override { finish(Stopped); }

    platform::VectorTable vectors_{firmware_main, vesk_hal_interrupt_dispatch};
};

[[noreturn]] void run_board(const std::string& state_folder, void (*setup)()) {
    sim::Options& options = sim::options();
    options.state = state_folder;
    options.speed = sim::kMaxSpeed;
    options.seed = 1;
    options.attached = false;
    sim::open_state_folder();
    sim::build_board();
    if (setup) setup();

    time_limit.start(kVirtualTimeLimit);
    TestImage image;
    sim::machine::run(image);
    finish(Stopped);
}

const char* explain(int wait_status) {
    if (exited_with(wait_status, Stopped)) return "The firmware reset or lost power.";
    if (exited_with(wait_status, Stuck)) return "The test was still waiting after 3 virtual hours.";
    if (WIFSIGNALED(wait_status)) return strsignal(WTERMSIG(wait_status));
    return "The test failed.";
}

} // namespace

void run_on_firmware(void (*setup)(), void (*body)()) {
    std::string folder = std::filesystem::temp_directory_path() / "kelmo-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder.data()));
    test_body = body;
    clear_log();

    const int status = in_child_process([&] { run_board(folder, setup); });
    std::filesystem::remove_all(folder);

    constexpr size_t kTail = 3000;
    if (!exited_with(status, Passed)) {
        // After 10,000 logged bytes the tail starts at 7,000; after 500 it starts at 0.
        ADD_FAILURE() << explain(status) << " The log ends with:\n"
                      << captured.from(captured.size - std::min(captured.size, kTail)) << "\033[0m";
    }
}

// The limit of 300 real seconds stays in force.
void lift_time_limit() {
    time_limit.stop();
}

// The child is a copy of the running firmware, so `action` finds the state that the body has built
// up. Death by a signal or a timeout also gives "(no stop)".
std::string log_until_stop(const std::function<void()>& action) {
    const size_t start = captured.size;
    const int status = in_child_process([&] {
        sim::options().backtraces = false;
        action();
        finish(Passed);
    });
    const std::string text{exited_with(status, Stopped) ? captured.from(start) : "(no stop)"};
    // Takes the child's output back out of the shared log, so that log() in the body does not show
    // it.
    captured.size = start;
    return text;
}

testing::AssertionResult contains(std::string_view text, std::string_view part) {
    if (text.find(part) != text.npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << '"' << part << "\" is not in:\n" << text.substr(0, 4000);
}

std::string_view log() {
    return captured.from(0);
}

void clear_log() {
    captured.size = 0;
}

void start_service(VeskThreadCallback entry, const char* appid, size_t stack_size) {
    VeskThread* const thread = vesk_thread_alloc_service(appid, stack_size, entry, nullptr);
    vesk_thread_set_appid(thread, appid);

    // The caller changes its priority just for the start, so that the service gets to run first;
    // the old value is read beforehand to be restored.
    const VeskThreadPriority own = vesk_thread_get_current_priority();
    vesk_thread_set_current_priority(VeskThreadPriorityInit);
    vesk_thread_start(thread);
    vesk_thread_set_current_priority(own);
}

void in_interrupt(const std::function<void()>& action) {
    // A timer that the firmware does not use.
    constexpr int kLptim4Line = 110;
    const auto run = [](void* context) { (*static_cast<const std::function<void()>*>(context))(); };
    // The handler holds a bare pointer to `action`, which belongs to the caller, so it is removed
    // again before returning.
    vesk_hal_interrupt_set_isr(VeskHalInterruptIdLPTIM4, run,
                               const_cast<void*>(static_cast<const void*>(&action)));
    {
        const sim::Access access;
        sim::cpu::pend_interrupt(kLptim4Line);
    }
    vesk_hal_interrupt_set_isr(VeskHalInterruptIdLPTIM4, nullptr, nullptr);
}

bool wait_until(const std::function<bool()>& condition, VeskWait timeout) {
    // The condition is looked at before the deadline, so it is tested once even with a timeout of
    // 0, and a change during the last tick still counts.
    for (const vesk::Deadline deadline{timeout}; !condition(); vesk_delay_tick(1))
        if (deadline.expired()) return false;
    return true;
}

} // namespace test
