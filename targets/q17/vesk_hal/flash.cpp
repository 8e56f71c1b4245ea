/*
 * Reads the layout of the internal flash, corrects one option bit at start-up and programs the OTP
 * area. Programming checks its range, makes sure the target is erased, unlocks the flash, writes
 * quad words of 16 bytes and locks it again. The block functions turn a block number into an
 * address and go through the same path. Failed checks and flash errors crash; only a target that
 * is not erased gives a false result.
 */
#include "vesk_hal/flash.h"

#include <algorithm>
#include <array>

#include "lib/bytes/bytes.h"
#include "lib/toolbox/timers.h"
#include "lib/vesk/vesk.h"
#include "platform/cpu.h"
#include "platform/flash.h"
#include "platform/memory.h"

namespace {

namespace port = platform::flash;
using platform::memory::kFlashBase;

constexpr uint32_t kLargestFlashKb = 4096;
constexpr uint32_t kOtpBase = 0x0BFA0000;
// Four blocks of 128 bytes make 512, so the area ends just before 0x0BFA0200.
constexpr uint32_t kOtpEnd = kOtpBase + 4 * kVeskHalOtpBlockSize;
constexpr size_t kQuadWord = 16;
constexpr uint8_t kErased = 0xFF;

constexpr uint32_t kPa15PullUpOption = 1U << 28;

constexpr uint32_t kProgrammingErrors = port::kOperationError | port::kProgrammingError |
                                        port::kWriteProtectionError | port::kAlignmentError |
                                        port::kSizeError | port::kSequenceError;

// Polls until none of `flags` is set, for at most one second, and returns false on timeout.
bool wait_until_clear(uint32_t flags) {
    constexpr uint32_t kTimeoutUs = 1'000'000;
    return precise_timer_wait_for(precise_timer_create(kTimeoutUs),
                                  [&] { return !(port::flags() & flags); });
}

// Expects the lock to be closed, so a second unlock without a lock in between fails the first
// check. The keys must be written in this order.
void unlock(port::Lock lock, uint32_t first_key, uint32_t second_key) {
    vesk_check(port::is_locked(lock));
    port::write_key(lock, first_key);
    port::write_key(lock, second_key);
    vesk_check(!port::is_locked(lock));
}

void unlock_flash() {
    unlock(port::Lock::Control, 0x45670123, 0xCDEF89AB);
}

void unlock_options() {
    unlock(port::Lock::Options, 0x08192A3B, 0x4C5D6E7F);
}

/// Programs up to 16 bytes; the rest of the quad word stays erased.
void program_quad_word(uint32_t address, std::span<const uint8_t> data) {
    std::array<uint8_t, kQuadWord> padded;
    padded.fill(kErased);
    std::copy(data.begin(), data.end(), padded.begin());

    vesk_check(wait_until_clear(port::kBusy));
    // An earlier write may have left the buffer partly filled; that state has to go before new
    // words are written.
    if (port::flags() & port::kWaitingForData) {
        port::clear_flags(UINT32_MAX);
        vesk_check(wait_until_clear(port::kWaitingForData));
    }
    // Old error flags would otherwise fail the check after this write.
    port::clear_flags(kProgrammingErrors);

    port::set_programming(true);
    ByteReader words{padded};
    // The flash takes a quad word as four 32-bit writes at offsets 0, 4, 8 and 12, and starts
    // programming after the fourth.
    for (uint32_t offset = 0; offset < kQuadWord; offset += 4) {
        port::write_word(address + offset, words.u32());
    }
    vesk_check(wait_until_clear(port::kWaitingForData));
    vesk_check(wait_until_clear(port::kBusy));
    port::clear_flags(port::kEndOfOperation);
    vesk_check(!(port::flags() & kProgrammingErrors));
    port::set_programming(false);
}

} // namespace

void vesk_hal_flash_init() {
    // PA15 is the CC1 line, where a pull-up would read as a power source.
    if (!(port::options() & kPa15PullUpOption)) return;

    if (!wait_until_clear(port::kBusy)) vesk_crash("BSY timeout");
    unlock_flash();
    // The control lock has to be open before the option lock can be opened.
    unlock_options();
    port::set_options(port::options() & ~kPa15PullUpOption);
    port::start_option_programming();
    if (!wait_until_clear(port::kBusy)) vesk_crash("BSY timeout: programming option bytes");
    vesk_check(!(port::flags() & (port::kOptionWriteError | port::kSequenceError)));

    // The new option bytes take effect with this reload. On the next start the bit is clear and
    // the function returns at its first test.
    port::reload_options();
    port::lock();
    vesk_check(!(port::options() & kPa15PullUpOption));
}

uint32_t vesk_hal_flash_get_base() {
    return kFlashBase;
}

uint32_t vesk_hal_flash_get_free_end_address() {
    const uint16_t size_kb = port::size_kb();
    // A size field of 0 or 0xFFFF holds no real size, so the largest one is assumed: 4096 KB, or 4
    // MiB above the base.
    const bool blank = size_kb == 0 || size_kb == 0xFFFF;
    return kFlashBase + (blank ? kLargestFlashKb : size_kb) * 1024;
}

uint32_t vesk_hal_flash_otp_get_block_address(VeskHalFlashOtpBlock block) {
    vesk_check(block >= VeskHalOtpBlockOtp1 && block <= VeskHalOtpBlockOtp4);
    // Blocks count from 1, so block 3 starts at 0x0BFA0000 + 2 * 128 = 0x0BFA0100.
    return kOtpBase + static_cast<uint32_t>((block - VeskHalOtpBlockOtp1) * kVeskHalOtpBlockSize);
}

std::span<const uint8_t> vesk_hal_flash_otp_get_block(VeskHalFlashOtpBlock block) {
    return port::otp().subspan(vesk_hal_flash_otp_get_block_address(block) - kOtpBase,
                               kVeskHalOtpBlockSize);
}

VeskHalFlashOtpHeader vesk_hal_flash_otp_parse_header(std::span<const uint8_t> data) {
    ByteReader reader{data};
    // Braced initialisers are evaluated from left to right, so the reads follow the order of the
    // bytes.
    return {.magic = reader.u16(), .index = reader.u8(), .version = reader.u8()};
}

bool vesk_hal_flash_otp_program(VeskHalFlashOtpBlock block, const uint8_t* data, size_t length) {
    return vesk_hal_flash_program_otp_block(vesk_hal_flash_otp_get_block_address(block), data,
                                            length);
}

bool vesk_hal_flash_program_otp_block(uint32_t address, const uint8_t* data, size_t length) {
    // Comparing `length` with the space left, instead of adding it to `address`, cannot overflow.
    // `address` may equal the end only with a length of 0.
    vesk_check(address >= kOtpBase && address <= kOtpEnd && length <= kOtpEnd - address);
    vesk_check(address % kQuadWord == 0);
    vesk_check(data);

    // The padding is programmed too, so the whole of the last quad word has to be erased.
    const size_t padded_length = (length + kQuadWord - 1) / kQuadWord * kQuadWord;
    // A length of 20 is rounded up to 32. The start and the end of the area are both multiples of
    // 16, so the rounded range still fits.
    const auto target = port::otp().subspan(address - kOtpBase, padded_length);

    // Held from the erased check to the end, so no other thread can write the range in between.
    const vesk::CriticalSection critical;
    if (!std::all_of(target.begin(), target.end(), [](uint8_t byte) { return byte == kErased; })) {
        // Returns before the unlock, so the flash stays locked.
        return false;
    }
    unlock_flash();
    port::set_burst(false);
    for (size_t done = 0; done < length; done += kQuadWord) {
        // With 20 bytes, the first pass writes 16 and the second writes 4 and twelve bytes of
        // 0xFF.
        program_quad_word(address + static_cast<uint32_t>(done),
                          {data + done, std::min(kQuadWord, length - done)});
    }
    port::set_programming(false);
    port::set_burst(false);
    port::lock();
    // Switching the cache off invalidates it.
    platform::cpu::set_instruction_cache(false);
    // Starting empty, the cache cannot serve bytes it loaded before the programming.
    platform::cpu::set_instruction_cache(true);
    return true;
}
