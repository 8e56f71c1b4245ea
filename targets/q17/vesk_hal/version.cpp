#include "vesk_hal/version.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "lib/bytes/bytes.h"
#include "lib/product/product.h"
#include "lib/version/version.h"
#include "lib/vesk/vesk.h"
#include "platform/flash.h"

namespace {

constexpr char TAG[] = "VeskHalVersion";
constexpr char kUnknown[] = "Unknown";

constexpr size_t kModelLength = 8;

using Uid = std::array<uint8_t, 12>;
using Mac = std::array<uint8_t, kVeskHalUsbMacSize>;
/// A point on secp224r1, or a signature made with it.
using KeyBytes = std::array<uint8_t, 56>;

// What follows the header in each block, in the order of the fields.

struct Otp1Data {
    uint32_t hw_timestamp = 0;
    Mac u5_usb_mac{};
    std::array<char, kModelLength + 1> hw_model{};
    uint8_t hw_version = 0;
    uint8_t hw_target = 0;
    uint8_t hw_body = 0;
    uint8_t hw_connect = 0;

    void read(ByteReader& in) {
        hw_timestamp = in.u32();
        in.read(u5_usb_mac);
        in.text(kModelLength).copy(hw_model.data(), kModelLength);
        for (uint8_t* field : {&hw_version, &hw_target, &hw_body, &hw_connect}) *field = in.u8();
    }
};

struct Otp2Data {
    uint32_t hw_timestamp_qc = 0;
    VeskHalVersionColor hw_color = VeskHalVersionColorUnknown;
    uint8_t hw_region = 0;

    void read(ByteReader& in) {
        hw_timestamp_qc = in.u32();
        hw_color = static_cast<VeskHalVersionColor>(in.u8());
        hw_region = in.u8();
    }
};

struct Otp3Data {
    VeskHalVersionKeyCurve hw_otp3_curve = VeskHalVersionKeyCurveNone;
    KeyBytes hw_otp3_pkey{};

    void read(ByteReader& in) {
        hw_otp3_curve = static_cast<VeskHalVersionKeyCurve>(in.u8());
        in.read(hw_otp3_pkey);
    }
};

struct Otp4Data {
    Uid hw_otp4_mcu_uid{};
    KeyBytes hw_otp1_signature{};
    KeyBytes hw_otp2_signature{};

    void read(ByteReader& in) {
        in.read(hw_otp4_mcu_uid);
        in.read(hw_otp1_signature);
        in.read(hw_otp2_signature);
    }
};

/// The data of a block that is not valid stays all zero.
struct VeskHalVersionState {
    bool otp1_valid = false;
    bool otp2_valid = false;
    bool otp3_valid = false;
    bool otp4_valid = false;
    Otp1Data otp1;
    Otp2Data otp2;
    Otp3Data otp3;
    Otp4Data otp4;
    char hw_version_code[20] = {};
    Mac usb_mac{};
    Uid hw_uid{};
} state;

/// An erased block fails the same test, since its magic reads 0xFFFF.
template <typename Data>
bool load_block(VeskHalFlashOtpBlock block, Data& data) {
    const ByteView bytes = vesk_hal_flash_otp_get_block(block);
    const VeskHalFlashOtpHeader header = vesk_hal_flash_otp_parse_header(bytes);
    if (header.magic != kVeskHalOtpMagic || header.index != block) return false;

    ByteReader reader{bytes.subspan(VeskHalFlashOtpHeader::kSize)};
    data.read(reader);
    return true;
}

/// A locally administered address, from the bytes that differ most between chips.
Mac derive_mac(const Uid& unique_id) {
    return {0x02, 'K', 'S', unique_id[2], unique_id[0], unique_id[6]};
}

const char* describe(bool valid) {
    return valid ? "valid" : "empty";
}

} // namespace

void vesk_hal_version_init() {
    const Uid unique_id = platform::flash::unique_id();
    std::reverse_copy(unique_id.begin(), unique_id.end(), state.hw_uid.begin());

    state.otp1_valid = load_block(VeskHalOtpBlockOtp1, state.otp1);
    state.otp2_valid = load_block(VeskHalOtpBlockOtp2, state.otp2);
    state.otp3_valid = load_block(VeskHalOtpBlockOtp3, state.otp3);
    state.otp4_valid = load_block(VeskHalOtpBlockOtp4, state.otp4);

    const Otp1Data& otp1 = state.otp1;
    std::snprintf(state.hw_version_code, sizeof state.hw_version_code, "%hhu.Q%hhu.B%hhu.C%hhu",
                  otp1.hw_version, otp1.hw_target, otp1.hw_body, otp1.hw_connect);
    state.usb_mac = state.otp1_valid ? otp1.u5_usb_mac : derive_mac(unique_id);

    VESK_LOG_I(TAG, "OTP1: %s, OTP2: %s, OTP3: %s, OTP4: %s", describe(state.otp1_valid),
               describe(state.otp2_valid), describe(state.otp3_valid), describe(state.otp4_valid));
}

bool vesk_hal_version_is_otp_valid(VeskHalFlashOtpBlock block) {
    switch (block) {
    case VeskHalOtpBlockOtp1: return state.otp1_valid;
    case VeskHalOtpBlockOtp2: return state.otp2_valid;
    case VeskHalOtpBlockOtp3: return state.otp3_valid;
    case VeskHalOtpBlockOtp4: return state.otp4_valid;
    }
    return false;
}

const uint8_t* vesk_hal_version_uid() {
    return state.hw_uid.data();
}

size_t vesk_hal_version_uid_size() {
    return state.hw_uid.size();
}

const uint8_t* vesk_hal_version_get_usb_mac() {
    return state.usb_mac.data();
}

const char* vesk_hal_version_get_fcc_id() {
    return product::fcc_id;
}

const char* vesk_hal_version_get_ic_id() {
    return product::ic_id;
}

const char* vesk_hal_version_get_model_code() {
    return state.otp1_valid ? state.otp1.hw_model.data() : kUnknown;
}

const char* vesk_hal_version_get_name_ptr() {
    return vesk_hal_version_get_model_code();
}

const char* vesk_hal_version_get_hw_version_code() {
    return state.otp1_valid ? state.hw_version_code : kUnknown;
}

uint8_t vesk_hal_version_get_hw_version() {
    return state.otp1.hw_version;
}

uint8_t vesk_hal_version_get_hw_target() {
    return state.otp1_valid ? state.otp1.hw_target : version_get_target(version_get());
}

uint8_t vesk_hal_version_get_hw_target_otp() {
    return state.otp1.hw_target;
}

uint8_t vesk_hal_version_get_hw_body() {
    return state.otp1.hw_body;
}

uint8_t vesk_hal_version_get_hw_connect() {
    return state.otp1.hw_connect;
}

uint32_t vesk_hal_version_get_hw_timestamp() {
    return state.otp1.hw_timestamp;
}

uint32_t vesk_hal_version_get_hw_timestamp_qc() {
    return state.otp2.hw_timestamp_qc;
}

VeskHalVersionColor vesk_hal_version_get_hw_color() {
    return state.otp2.hw_color;
}

uint8_t vesk_hal_version_get_hw_region() {
    return state.otp2.hw_region;
}

VeskHalVersionKeyCurve vesk_hal_version_get_sign_curve() {
    return state.otp3.hw_otp3_curve;
}

const uint8_t* vesk_hal_version_get_sign_pubkey() {
    return state.otp3_valid ? state.otp3.hw_otp3_pkey.data() : nullptr;
}

size_t vesk_hal_version_get_sign_pubkey_size() {
    return state.otp3.hw_otp3_pkey.size();
}

const uint8_t* vesk_hal_version_get_otp_mcu_uid() {
    return state.otp4_valid ? state.otp4.hw_otp4_mcu_uid.data() : nullptr;
}

const uint8_t* vesk_hal_version_get_otp1_signature() {
    return state.otp4_valid ? state.otp4.hw_otp1_signature.data() : nullptr;
}

const uint8_t* vesk_hal_version_get_otp2_signature() {
    return state.otp4_valid ? state.otp4.hw_otp2_signature.data() : nullptr;
}

size_t vesk_hal_version_get_signature_size() {
    return state.otp4.hw_otp1_signature.size();
}
