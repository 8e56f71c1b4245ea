/// The identity that the factory gave this device. It is read once at start, so any thread may ask
/// and a newly programmed block shows only after a restart. Without its OTP block a number is 0, a
/// byte array null and a text "Unknown".
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk_hal/flash.h"

enum VeskHalVersionColor : uint8_t { VeskHalVersionColorUnknown, VeskHalVersionColorWhite };

enum VeskHalVersionKeyCurve : uint8_t {
    VeskHalVersionKeyCurveNone,
    VeskHalVersionKeyCurveSecp224r1,
};

constexpr size_t kVeskHalUsbMacSize = 6;

void vesk_hal_version_init();

bool vesk_hal_version_is_otp_valid(VeskHalFlashOtpBlock block);

/// The microcontroller's unique id, most significant byte first. In hex it is the serial number.
const uint8_t* vesk_hal_version_uid();
size_t vesk_hal_version_uid_size();
/// From OTP1, or else derived from the unique id.
const uint8_t* vesk_hal_version_get_usb_mac();

const char* vesk_hal_version_get_fcc_id();
const char* vesk_hal_version_get_ic_id();

// OTP1: production
const char* vesk_hal_version_get_model_code();
/// The model code.
const char* vesk_hal_version_get_name_ptr();
/// Version, target, body and connectivity, as in "1.Q2.B3.C4".
const char* vesk_hal_version_get_hw_version_code();
uint8_t vesk_hal_version_get_hw_version();
/// Falls back to the target that this firmware was built for.
uint8_t vesk_hal_version_get_hw_target();
uint8_t vesk_hal_version_get_hw_target_otp();
uint8_t vesk_hal_version_get_hw_body();
uint8_t vesk_hal_version_get_hw_connect();
/// Unix seconds.
uint32_t vesk_hal_version_get_hw_timestamp();

// OTP2: quality control
uint32_t vesk_hal_version_get_hw_timestamp_qc();
VeskHalVersionColor vesk_hal_version_get_hw_color();
uint8_t vesk_hal_version_get_hw_region();

// OTP3: the signing key
VeskHalVersionKeyCurve vesk_hal_version_get_sign_curve();
const uint8_t* vesk_hal_version_get_sign_pubkey();
size_t vesk_hal_version_get_sign_pubkey_size();

// OTP4: signatures
const uint8_t* vesk_hal_version_get_otp_mcu_uid();
const uint8_t* vesk_hal_version_get_otp1_signature();
const uint8_t* vesk_hal_version_get_otp2_signature();
size_t vesk_hal_version_get_signature_size();
