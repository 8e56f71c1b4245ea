#include "applications/services/cli_u5/debug_commands.h"

#include "lib/toolbox/hex.h"
#include "lib/toolbox/text.h"
#include "vesk_hal/flash.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace {

std::optional<VeskHalFlashOtpBlock> read_block(std::string* args) {
    std::string name;
    args_read_string_and_trim(args, &name);
    for (int block = VeskHalOtpBlockOtp1; block <= VeskHalOtpBlockOtp4; ++block) {
        if (text_equal_ignoring_case(name, vesk::format("OTP%d", block))) {
            return static_cast<VeskHalFlashOtpBlock>(block);
        }
    }
    return {};
}

std::optional<std::vector<uint8_t>> read_data(std::string* args) {
    std::string digits;
    args_read_string_and_trim(args, &digits);
    if (digits.size() % 2 != 0 || digits.size() / 2 > kVeskHalOtpBlockSize) return {};
    std::vector<uint8_t> data(digits.size() / 2);
    if (!hex_chars_to_uint8(digits, data.data())) return {};
    return data;
}

/// Says what it finds.
bool check_header(VeskHalFlashOtpBlock block, std::span<const uint8_t> data) {
    if (data.size() < VeskHalFlashOtpHeader::kSize) {
        printf("Error: Data too short for OTP header (min %zu bytes)\r\n",
               VeskHalFlashOtpHeader::kSize);
        return false;
    }
    const VeskHalFlashOtpHeader header = vesk_hal_flash_otp_parse_header(data);
    if (header.magic != kVeskHalOtpMagic) {
        printf("Error: Invalid magic value 0x%04X, expected 0x%04X\r\n", header.magic,
               kVeskHalOtpMagic);
        return false;
    }
    if (header.index != block) {
        printf("Error: OTP index mismatch - data contains index %d, but writing to OTP%d\r\n",
               header.index, block);
        return false;
    }
    printf("OTP header validated: magic=0x%04X, index=%d, version=%d\r\n", header.magic,
           header.index, header.version);
    return true;
}

bool confirm(PipeSide* pipe) {
    printf("Warning! This operation is irreversible! Are you sure? y/n\r\n");
    for (char answer = 0; pipe_receive(pipe, &answer, 1) == 1;) {
        if (answer == 'y' || answer == 'Y') return true;
        if (answer == 'n' || answer == 'N') {
            printf("\r\nCancelled.");
            break;
        }
    }
    return false;
}

void dump(std::string* args) {
    if (const auto block = read_block(args)) {
        printf("%s\r\n", hex_bytes_to_string(vesk_hal_flash_otp_get_block(*block)).c_str());
    } else {
        printf("Usage:\r\notp dump <OTP1/OTP2/OTP3/OTP4>\r\n");
    }
}

void program(PipeSide* pipe, std::string* args) {
    const auto block = read_block(args);
    const auto data = read_data(args);
    if (!block || !data) {
        printf("Usage:\r\notp program <OTP1/OTP2/OTP3/OTP4> <data>\r\n");
    } else if (check_header(*block, *data) && confirm(pipe)) {
        printf("Programming OTP...\r\n");
        const bool done = vesk_hal_flash_otp_program(*block, data->data(), data->size());
        printf("%s\r\n", done ? "Done" : "Programming error");
    }
}

} // namespace

void cli_command_otp(PipeSide* pipe, std::string* args, void*) {
    std::string command;
    args_read_string_and_trim(args, &command);
    if (text_equal_ignoring_case(command, "dump")) {
        dump(args);
    } else if (text_equal_ignoring_case(command, "program")) {
        program(pipe, args);
    } else {
        printf("Usage:\r\notp <cmd>\r\nCmd list:\r\n"
               "\tdump - dump OTP content\r\n"
               "\tprogram - program OTP\r\n");
    }
}
