/// The internal flash: its extent, its option bytes and the one-time-programmable (OTP) area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

enum VeskHalFlashOtpBlock : uint8_t {
    VeskHalOtpBlockOtp1 = 1,
    VeskHalOtpBlockOtp2,
    VeskHalOtpBlockOtp3,
    VeskHalOtpBlockOtp4,
};

constexpr size_t kVeskHalOtpBlockSize = 128;
constexpr uint16_t kVeskHalOtpMagic = 0x3713;

/// The first four bytes of every block, little-endian.
struct VeskHalFlashOtpHeader {
    static constexpr size_t kSize = 4;

    uint16_t magic = 0;
    uint8_t index = 0; ///< The number of the block.
    uint8_t version = 0;
};

/// Takes the pull-up off the CC1 pin if the option bytes still have it, which resets the device.
void vesk_hal_flash_init();

uint32_t vesk_hal_flash_get_base();
uint32_t vesk_hal_flash_get_free_end_address();

uint32_t vesk_hal_flash_otp_get_block_address(VeskHalFlashOtpBlock block);
/// The block as it reads now; erased bytes are 0xFF.
std::span<const uint8_t> vesk_hal_flash_otp_get_block(VeskHalFlashOtpBlock block);
/// Decodes the header at the start of `data`.
VeskHalFlashOtpHeader vesk_hal_flash_otp_parse_header(std::span<const uint8_t> data);

/// Programs a block from its start. False, with nothing written, unless the range is all erased.
/// Runs with interrupts masked; any error of the flash is fatal, as it cannot be undone.
bool vesk_hal_flash_otp_program(VeskHalFlashOtpBlock block, const uint8_t* data, size_t length);
/// The same from any `address` of the OTP area that is a multiple of 16.
bool vesk_hal_flash_program_otp_block(uint32_t address, const uint8_t* data, size_t length);
