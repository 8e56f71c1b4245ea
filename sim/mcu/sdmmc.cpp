/*
 * Models the controller as a set of registers and two timers, one for the command and one for the
 * data. Sending a command starts the first timer; when it ends, the card is asked for its
 * response, and a command that carries data starts the second. When that one ends, the whole
 * transfer moves in one step, into or out of the DMA buffer or into the FIFO. Results become
 * flags, and the flags together with the interrupt mask drive the interrupt line. The platform
 * functions at the end reach the same state through the registered part.
 */
#include "sim/mcu/sdmmc.h"

#include <algorithm>

#include "sim/core/cpu.h"
#include "sim/mcu/gpio.h"
#include "sim/mcu/rcc.h"

namespace sim {
namespace {

namespace port = platform::sdmmc;

constexpr int kInterruptLine = 78;
constexpr uint8_t kAlternateFunction = 12;

/// A command, the turnaround and the response, in card clocks.
uint64_t command_clocks(port::Response response) {
    if (response == port::Response::None) return 48 + 8;
    // A short response makes 48 + 8 + 48 = 104 clocks, a long one 192.
    return 48 + 8 + (response == port::Response::Long ? 136 : 48);
}

} // namespace

Sdmmc::Sdmmc(SdmmcCard& card)
    : card_{card}, pins_{&pin("PC8"),  &pin("PC9"),  &pin("PC10"),
                         &pin("PC11"), &pin("PC12"), &pin("PD2")} {
    on_peripheral_reset(Peripheral::Sdmmc1, [this] { reset(); });
}

void Sdmmc::reset() {
    // Both timers have to stop, or a command or transfer from before the reset would still finish
    // and raise flags in the fresh registers.
    command_end_.stop();
    reset_data();
    registers = {};
    update_interrupt();
}

uint32_t Sdmmc::card_clock_hz() const {
    const uint32_t divider = registers.bus.divider;
    // Divider 0 passes the kernel clock through; divider 2 gives a quarter of it.
    return kernel_clock_hz(platform::rcc::Kernel::Sdmmc) / (divider == 0 ? 1 : 2 * divider);
}

Time Sdmmc::clocks(uint64_t count) const {
    return static_cast<Time>(count) * 1_s / card_clock_hz();
}

bool Sdmmc::reaches_card() const {
    const auto is_ours = [](const Pin* pin) { return pin->is_alternate(kAlternateFunction); };
    return registers.powered && std::ranges::all_of(pins_, is_ours);
}

void Sdmmc::send_command(const port::Command& command) {
    // The command is dropped without a flag. The zero check also keeps clocks() from dividing by
    // zero.
    if (!is_clocked(Peripheral::Sdmmc1) || card_clock_hz() == 0) return;
    registers.command = command;
    command_end_.start(clocks(command_clocks(command.response)));
}

void Sdmmc::finish_command() {
    const port::Command& command = registers.command;
    std::optional<SdmmcCard::Response> response;
    // The card sees the command only if the controller is powered and all six pins are on its
    // alternate function. Otherwise the response stays empty, as if the card were silent.
    if (reaches_card()) response = card_.command(command.index, command.argument, card_clock_hz());

    // An abort takes effect whether or not the card answered, so it stands before the timeout
    // check.
    if (command.data == port::DataAction::Abort) {
        reset_data();
        raise(port::DataAborted);
    }
    if (command.response == port::Response::None) return raise(port::CommandSent);
    // Returns before start_data(), so a command without an answer never begins its transfer.
    if (!response) return raise(port::ResponseTimeout);
    registers.response = *response;
    if (command.data == port::DataAction::Start) start_data();
    raise(port::ResponseReceived);
}

void Sdmmc::start_data() {
    const unsigned bits_per_clock = registers.bus.width * (registers.bus.ddr ? 2U : 1U);
    // 512 bytes on a 4-bit bus take 512 * 8 / 4 = 1024 clocks, or 512 with double data rate, on
    // top of the card's access time.
    data_end_.start(card_.access_time() + clocks(registers.data.length * 8ULL / bits_per_clock));
}

/// The data moves all at once, at the end of the time that it takes.
void Sdmmc::finish_data() {
    const port::DataConfig& data = registers.data;
    // The bus settings are read now, not when the transfer began, so a change made in between
    // counts.
    if (!card_.bus_works(registers.bus.width, registers.bus.ddr, data.block_size)) {
        return raise(port::DataCrcFailed);
    }
    bool answered = false;
    if (registers.dma_buffer) {
        const std::span buffer{registers.dma_buffer, data.length};
        const bool reading = data.direction == port::Direction::FromCard;
        answered = reading ? card_.send(buffer) : card_.receive(buffer);
    } else if (data.direction == port::Direction::FromCard) {
        // Without DMA the whole block lands here at once, however long it is, and read_fifo() then
        // drains it.
        fifo_.resize(data.length);
        answered = card_.send(fifo_);
    } else {
        return raise(port::TxUnderrun);
    }
    raise(answered ? port::DataEnd : port::DataTimeout);
}

void Sdmmc::reset_data() {
    data_end_.stop();
    // Buffer and position are cleared together: a position past the end would make the subtraction
    // in flags() wrap around.
    fifo_.clear();
    fifo_position_ = 0;
}

uint32_t Sdmmc::read_fifo() {
    uint32_t word = 0;
    for (unsigned byte = 0; byte < 4 && fifo_position_ < fifo_.size(); ++byte) {
        // The first byte is the lowest: 01 02 03 04 reads as 0x04030201. Bytes missing at the end
        // read as zero, and so does an empty FIFO.
        word |= uint32_t{fifo_[fifo_position_++]} << 8 * byte;
    }
    return word;
}

Time Sdmmc::pause_time() const {
    const bool busy = command_end_.running() || data_end_.running();
    // With a timer running, a waiting loop may jump to the next event, but by no more than 1 ms at
    // a time.
    return busy ? std::min(next_event() - now(), 1_ms) : 50_ns;
}

uint32_t Sdmmc::flags() const {
    const size_t words = (fifo_.size() - fifo_position_) / 4;
    // The FIFO flags are worked out from the bytes left and not stored, so clear_flags() cannot
    // remove them and they raise no interrupt.
    if (words == 0) return registers.flags | port::RxFifoEmpty;
    return words < port::kFifoHalfWords ? registers.flags : registers.flags | port::RxFifoHalfFull;
}

void Sdmmc::raise(uint32_t flags) {
    registers.flags |= flags;
    update_interrupt();
}

void Sdmmc::update_interrupt() const {
    // The line follows the level of flags and mask, so this must run after a change to either.
    cpu::set_interrupt(kInterruptLine, (registers.flags & registers.interrupts) != 0);
}

} // namespace sim

namespace platform::sdmmc {
namespace {

sim::Sdmmc& controller() {
    return sim::get<sim::Sdmmc>();
}

} // namespace

void configure(const BusConfig& config) {
    const sim::Access access;
    controller().registers.bus = config;
}

void power_on() {
    const sim::Access access;
    controller().registers.powered = true;
}

bool is_powered() {
    const sim::Access access;
    return controller().registers.powered;
}

void send_command(const Command& command) {
    const sim::Access access;
    controller().send_command(command);
}

uint32_t response(unsigned word) {
    const sim::Access access;
    // Words run from 0 to 3; at() throws beyond that.
    return controller().registers.response.at(word);
}

void configure_data(const DataConfig& config) {
    const sim::Access access;
    controller().registers.data = config;
}

void reset_data() {
    const sim::Access access;
    controller().reset_data();
}

uint32_t read_fifo() {
    const sim::Access access;
    return controller().read_fifo();
}

void enable_dma(void* buffer) {
    const sim::Access access;
    // The address register has no two lowest bits.
    const uintptr_t address = reinterpret_cast<uintptr_t>(buffer) & ~uintptr_t{3};
    controller().registers.dma_buffer = reinterpret_cast<uint8_t*>(address);
}

void disable_dma() {
    const sim::Access access;
    controller().registers.dma_buffer = nullptr;
}

uint32_t flags() {
    const sim::Poll poll;
    return controller().flags();
}

void pause() {
    const sim::Access access{controller().pause_time()};
}

void clear_flags(uint32_t mask) {
    const sim::Access access;
    controller().registers.flags &= ~mask;
    controller().update_interrupt();
}

void set_interrupts(uint32_t mask) {
    const sim::Access access;
    controller().registers.interrupts = mask;
    controller().update_interrupt();
}

} // namespace platform::sdmmc
