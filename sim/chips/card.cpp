/*
 * Answers card commands as a state machine and moves block data to and from the image. command()
 * leads the card from Idle through Ready, Identified and Standby to Transfer, where a read or
 * write command fills in session_ and enters Sending or Receiving. send() or receive() then moves
 * the bytes, and end_blocks() goes back to Transfer: at once for a transfer of fixed length, on
 * CMD12 for an open-ended one. A result of nullopt means that the card gives no response.
 */
#include "sim/chips/card.h"

#include <algorithm>
#include <utility>

#include "sim/core/machine.h"
#include "sim/core/options.h"
#include "sim/core/panel.h"
#include "sim/core/random.h"

namespace sim {
namespace {

constexpr uint32_t kIdentificationClockLimitHz = 400'000;
constexpr uint32_t kOwnAddress = 0x59B4;
constexpr uint64_t kByteAddressLimit = 2ULL << 30;

// Card status
constexpr uint32_t kOutOfRange = 1U << 31;
constexpr uint32_t kAddressError = 1U << 30;
constexpr uint32_t kProgramming = 7U << 9;
constexpr uint32_t kReadyForData = 1U << 8;
constexpr uint32_t kSwitchError = 1U << 7;

/// The power class that DDR needs; the chip refuses the mode until the host has granted it.
constexpr uint8_t kDdrPowerClass = 2;

/// Maker 0x4B, "KS", "SIM08", revision 1.2, serial number 0x0051A7E5, made in March 2025.
constexpr Card::Response kCid{0x4B4B5353, 0x494D3038, 0x120051A7, 0xE5019301};

// Bit 127 is the top bit of the first word: bit 126 lands in words[0] as bit 30. Bits are only
// ever set, so the field must still be zero.
void put(Card::Response& words, unsigned lowest_bit, uint64_t value) {
    for (unsigned bit = lowest_bit; value != 0; ++bit, value >>= 1) {
        words[3 - bit / 32] |= static_cast<uint32_t>(value & 1) << bit % 32;
    }
}

Card::Response make_csd(Card::Kind kind, uint64_t size) {
    Card::Response csd{};
    // At least 1, because the C_SIZE fields hold one less and would wrap for an image below 512
    // KiB.
    const uint64_t units = std::max<uint64_t>(size >> 19, 1); // Of 512 KiB.
    if (kind == Card::Kind::Sd && size > kByteAddressLimit) {
        put(csd, 126, 1);        // CSD_STRUCTURE
        put(csd, 80, 9);         // READ_BL_LEN
        put(csd, 48, units - 1); // C_SIZE
    } else {
        put(csd, 80, 10);                                  // READ_BL_LEN
        // Blocks of 1024 bytes times 512 make units of 512 KiB, so 4096 of them reach 2 GiB. A
        // larger eMMC stops at 4095, and its real size is in the extended register.
        put(csd, 62, std::min<uint64_t>(units, 4096) - 1); // C_SIZE
        put(csd, 47, 7);                                   // C_SIZE_MULT
    }
    return csd;
}

std::vector<uint8_t> make_ext_csd(uint64_t size, uint8_t power_class) {
    std::vector<uint8_t> bytes(512);
    bytes[187] = power_class;
    bytes[196] = 0x07; // 26 MHz, 52 MHz and DDR.
    bytes[238] = kDdrPowerClass;
    for (unsigned byte = 0; byte < 4; ++byte) {
        // The sector count, low byte first: 4 GiB are 0x800000 sectors, stored as 00 00 80 00.
        bytes[212 + byte] = static_cast<uint8_t>(size / CardImage::kBlockSize >> 8 * byte);
    }
    return bytes;
}

std::vector<uint8_t> make_sd_status() {
    std::vector<uint8_t> bytes(64);
    bytes[8] = 4;     // Speed class 10.
    bytes[10] = 0x90; // Allocation units of 4 MiB.
    return bytes;
}

} // namespace

Card::Card() {
    // Positions in this list and in the fault list below are cast to the enums, so both must keep
    // the enums' order.
    const std::vector<std::string> kinds{"emmc", "sd", "none"};
    kind_ = static_cast<Kind>(std::ranges::find(kinds, options().card) - kinds.begin());
    panel::add_choice("card", kinds, [this](size_t kind) { insert(static_cast<Kind>(kind)); });
    panel::add_choice("card_fault", {"none", "crc", "stall", "slow", "stuck", "power_cut"},
                      [this](size_t fault) { fault_ = static_cast<Fault>(fault); });
    panel::add_switch("card_fault_after", 0, 1'000'000,
                      [this](int64_t count) { good_transfers_ = static_cast<unsigned>(count); });
}

// The new session forgets the address and bus settings, so the host has to identify the card
// again.
void Card::insert(Kind kind) {
    kind_ = kind;
    session_ = {};
}

void Card::set_fault(Fault fault, unsigned good_transfers) {
    fault_ = fault;
    good_transfers_ = good_transfers;
}

void Card::on_reset(Reset reset) {
    if (reset == Reset::PowerOn) session_ = {};
}

std::optional<Card::Response> Card::command(uint8_t index, uint32_t argument, uint32_t clock_hz) {
    // Taken back whatever happens next: CMD55 affects just the one command that follows it.
    const bool is_application = std::exchange(session_.application_command, false);
    // Relies on the order of State, in which the three identification states come first.
    const bool identifying = session_.state < State::Standby;
    if (index == 0) session_ = {};
    if (index == 0 || kind_ == Kind::None) return std::nullopt;
    if (identifying && clock_hz > kIdentificationClockLimitHz) return std::nullopt;

    // Before CMD3 the address is 0, so CMD55 with a zero argument already matches during
    // identification.
    const bool addressed = argument >> 16 == session_.address;
    if (index == 55 && kind_ == Kind::Sd && addressed) {
        session_.application_command = true;
        return status();
    }
    if (is_application) return application_command(index, argument);
    if (identifying) return identification_command(index, argument);
    if (index == 13 && addressed) return status();

    switch (session_.state) {
    case State::Standby:
        if (index == 9 && addressed) return make_csd(kind_, image_.size());
        if (index == 7 && addressed) return status_then(State::Transfer);
        return std::nullopt;
    case State::Transfer:
        // While the card is programming, the commands below get no response; CMD13 above still
        // does, so the host can poll.
        if (now() < session_.busy_until) return std::nullopt;
        return transfer_command(index, argument);
    default:
        if (index != 12) return std::nullopt;
        // Taken before end_blocks(), so that the response still names the state that CMD12 ends.
        const Response response = status();
        end_blocks();
        return response;
    }
}

std::optional<Card::Response> Card::identification_command(uint8_t index, uint32_t argument) {
    const State state = session_.state;
    if (state == State::Idle && index == 1 && kind_ == Kind::Emmc) return operating_conditions();
    // Echoes the check pattern: 0x1AA comes back as 0x1AA. A smaller SD card stays silent, as
    // cards from before version 2.0 do.
    if (state == State::Idle && index == 8 && kind_ == Kind::Sd && is_high_capacity()) {
        return Response{argument & 0xFFF};
    }
    if (state == State::Ready && index == 2) {
        session_.state = State::Identified;
        return kCid;
    }
    // The board's eMMC picks its own address, as an SD card does.
    if (state == State::Identified && index == 3) {
        session_.address = kOwnAddress;
        // The status is the one from before the change: state 2 and the ready bit make 0x500, so
        // the response is 0x59B40500.
        return Response{kOwnAddress << 16 | (status_then(State::Standby)[0] & 0x1FFF)};
    }
    return std::nullopt;
}

std::optional<Card::Response> Card::application_command(uint8_t index, uint32_t argument) {
    if (session_.state == State::Idle && index == 41) return operating_conditions();
    if (session_.state != State::Transfer) return std::nullopt;
    switch (index) {
    case 6: session_.bus_width = argument == 2 ? 4 : 1; return status();
    case 13: return send_register(make_sd_status());
    case 51: // The SCR: version 2.0, one or four data lines.
        return send_register({0x02, 0x05, 0, 0, 0, 0, 0, 0});
    default: return std::nullopt;
    }
}

std::optional<Card::Response> Card::transfer_command(uint8_t index, uint32_t argument) {
    if (kind_ == Kind::Emmc && index == 6) return switch_mode(argument);
    // The same index is the voltage check of an SD card during identification.
    if (kind_ == Kind::Emmc && index == 8) {
        return send_register(make_ext_csd(image_.size(), session_.power_class));
    }
    switch (index) {
    case 16: session_.block_length = argument; return status();
    case 17:
    case 18: return start_blocks(State::Sending, argument, index == 18);
    case 24:
    case 25: return start_blocks(State::Receiving, argument, index == 25);
    default: return std::nullopt;
    }
}

Card::Response Card::status() {
    // Pending errors are not reported yet; they wait for the first status after programming.
    if (now() < session_.busy_until) return {kProgramming};
    const auto state = static_cast<uint32_t>(session_.state);
    // Reading clears the errors. An idle card in Transfer gives 4 << 9 | 0x100, or 0x900.
    return {std::exchange(session_.errors, 0) | state << 9 | kReadyForData};
}

/// A response tells the state in which the command found the card.
Card::Response Card::status_then(State next) {
    const Response response = status();
    session_.state = next;
    return response;
}

Card::Response Card::operating_conditions() {
    constexpr uint32_t kVoltages = 0x00FF8000;
    // The first request starts the 2 ms, and min() keeps later polls from pushing the end back.
    // Until then the ready bit is clear and the state stays Idle, so the host asks again.
    session_.powered_up_at = std::min(session_.powered_up_at, now() + 2_ms);
    if (now() < session_.powered_up_at) return {kVoltages};
    session_.state = State::Ready;
    return {kVoltages | (is_high_capacity() ? 0xC0000000 : 0x80000000)};
}

Card::Response Card::switch_mode(uint32_t argument) {
    // Comes first, so that a failed switch shows up in the next status, not in this response.
    const Response response = status();
    const auto field = static_cast<uint8_t>(argument >> 16);
    const auto value = static_cast<uint8_t>(argument >> 8);
    // DDR needs high speed (field 185) and the power class (field 187) to be set before the bus
    // width. 0x03B70500 asks for field 183 with value 5.
    const bool ddr_allowed = session_.high_speed && session_.power_class >= kDdrPowerClass;
    if (field == 183 && (value == 1 || (value == 5 && ddr_allowed))) {
        session_.bus_width = 4;
        session_.ddr = value == 5;
    } else if (field == 185 && value <= 1) {
        session_.high_speed = value == 1;
    } else if (field == 187) {
        session_.power_class = value;
    } else {
        session_.errors |= kSwitchError;
    }
    session_.busy_until = now() + 500_us;
    return response;
}

Card::Response Card::send_register(std::vector<uint8_t> bytes) {
    session_.outgoing_register = std::move(bytes);
    session_.open_ended = false;
    // Injected faults strike block transfers, not registers.
    session_.fault = Fault::None;
    return status_then(State::Sending);
}

Card::Response Card::start_blocks(State direction, uint32_t address, bool open_ended) {
    // A sector number needs 64 bits once it is multiplied: sector 0x800000 starts at 4 GiB.
    session_.offset = is_high_capacity() ? uint64_t{address} * CardImage::kBlockSize : address;
    // A refused address leaves the card in Transfer and does not count as a transfer.
    if (session_.offset >= image_.size()) return {status()[0] | kOutOfRange};
    if (session_.offset % CardImage::kBlockSize != 0) return {status()[0] | kAddressError};

    ++transfers_;
    // A register left from an earlier read would otherwise be sent in place of the blocks.
    session_.outgoing_register.clear();
    session_.open_ended = open_ended;
    session_.fault = Fault::None;
    // Reads neither suffer a power cut nor use up the countdown, so good_transfers_ counts writes
    // for this fault.
    if (fault_ == Fault::PowerCut && direction != State::Receiving) return status_then(direction);
    // With 2 good transfers left, this one and the next pass, and the third has the fault.
    session_.fault = good_transfers_ > 0 ? Fault::None : fault_;
    if (good_transfers_ > 0) --good_transfers_;
    return status_then(direction);
}

void Card::end_blocks() {
    // Only a write leaves the card busy afterwards.
    if (std::exchange(session_.state, State::Transfer) != State::Receiving) return;
    session_.busy_until = session_.fault == Fault::Stuck  ? kNever
                          : session_.fault == Fault::Slow ? now() + 100_ms
                                                          : now() + 2_us;
}

Time Card::access_time() const {
    if (session_.fault == Fault::Stall) return 60_s;
    return session_.state == State::Receiving ? 200_us : 80_us;
}

// The host's bus settings must match what it has told the card by command, or the data does not
// get through.
bool Card::bus_works(unsigned width, bool ddr, uint32_t block_size) const {
    return session_.fault != Fault::Crc && width == session_.bus_width && ddr == session_.ddr &&
           block_size == session_.block_length;
}

bool Card::send(std::span<uint8_t> bytes) {
    if (session_.state != State::Sending) return false;
    if (!session_.open_ended) end_blocks();
    const auto& pending = session_.outgoing_register;
    if (pending.empty()) return image_.read(session_.offset, bytes);
    // The host must ask for exactly the register's length.
    if (pending.size() != bytes.size()) return false;
    std::ranges::copy(pending, bytes.begin());
    return true;
}

bool Card::receive(std::span<const uint8_t> bytes) {
    if (session_.state != State::Receiving) return false;
    if (!session_.open_ended) end_blocks();
    if (session_.fault == Fault::PowerCut) {
        // Each block is written whole or not at all.
        const size_t blocks = random_word() % (bytes.size() / CardImage::kBlockSize + 1);
        // For 8 blocks the remainder by 9 keeps 0 to 8 of them.
        bytes = bytes.first(blocks * CardImage::kBlockSize);
        // The fault strikes once; otherwise the first write after the restart would cut the power
        // again.
        fault_ = Fault::None;
        machine::power_cut();
    }
    // A stuck write claims success although nothing is stored; the host can tell only from the
    // busy state that never ends.
    return session_.fault == Fault::Stuck || image_.write(session_.offset, bytes);
}

bool Card::is_high_capacity() const {
    return image_.size() > kByteAddressLimit;
}

} // namespace sim
