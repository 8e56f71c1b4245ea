#include "vesk_hal/info.h"

#include <cinttypes>

#include "lib/toolbox/hex.h"
#include "lib/version/version.h"
#include "vesk_hal/version.h"

namespace {

using Key = std::initializer_list<std::string_view>;

class Listing {
public:
    Listing(PropertyValueCallback out, char sep, void* context)
        : context_{.out = out, .sep = sep, .last = false, .context = context} {}

    void text(Key key, const char* value) const { property_value_out(context_, key, "%s", value); }
    void flag(Key key, bool value) const { text(key, value ? "true" : "false"); }

    void number(Key key, uint32_t value) const {
        property_value_out(context_, key, "%" PRIu32, value);
    }

    void bytes(Key key, const uint8_t* data, size_t size) const {
        text(key, data ? hex_bytes_to_string({data, size}).c_str() : "null");
    }

    void mac(Key key, const uint8_t* mac) const {
        property_value_out(context_, key, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                           mac[3], mac[4], mac[5]);
    }

    void next_is_last() { context_.last = true; }

private:
    PropertyValueContext context_;
};

void list_firmware(const Listing& list, const Version* version) {
    uint16_t api_major = 0;
    uint16_t api_minor = 0;
    vesk_hal_info_get_api_version(&api_major, &api_minor);

    list.text({"u5", "firmware", "commit"}, version_get_githash(version));
    list.text({"u5", "firmware", "branch"}, version_get_gitbranch(version));
    list.flag({"u5", "firmware", "commit", "dirty"}, version_get_dirty_flag(version));
    list.text({"u5", "firmware", "version"}, version_get_version(version));
    list.text({"u5", "firmware", "builddate"}, version_get_builddate(version));
    list.number({"u5", "firmware", "target"}, version_get_target(version));
    list.number({"u5", "firmware", "api", "major"}, api_major);
    list.number({"u5", "firmware", "api", "minor"}, api_minor);
    list.text({"u5", "firmware", "origin", "fork"}, version_get_firmware_origin(version));
    list.text({"u5", "firmware", "origin", "git"}, version_get_git_origin(version));
}

void list_production(const Listing& list) {
    list.mac({"u5", "usb", "mac"}, vesk_hal_version_get_usb_mac());
    list.bytes({"u5", "hardware", "uid"}, vesk_hal_version_uid(), vesk_hal_version_uid_size());

    list.flag({"u5", "otp1", "valid"}, vesk_hal_version_is_otp_valid(VeskHalOtpBlockOtp1));
    list.text({"u5", "otp1", "model"}, vesk_hal_version_get_model_code());
    list.number({"u5", "otp1", "version"}, vesk_hal_version_get_hw_version());
    list.number({"u5", "otp1", "target"}, vesk_hal_version_get_hw_target_otp());
    list.number({"u5", "otp1", "body"}, vesk_hal_version_get_hw_body());
    list.number({"u5", "otp1", "connect"}, vesk_hal_version_get_hw_connect());
    list.text({"u5", "otp1", "version", "code"}, vesk_hal_version_get_hw_version_code());
    list.number({"u5", "otp1", "timestamp"}, vesk_hal_version_get_hw_timestamp());

    list.flag({"u5", "otp2", "valid"}, vesk_hal_version_is_otp_valid(VeskHalOtpBlockOtp2));
    list.number({"u5", "otp2", "color"}, vesk_hal_version_get_hw_color());
    list.number({"u5", "otp2", "region"}, vesk_hal_version_get_hw_region());
    list.number({"u5", "otp2", "timestamp"}, vesk_hal_version_get_hw_timestamp_qc());
}

void list_signatures(Listing& list) {
    list.flag({"u5", "otp3", "valid"}, vesk_hal_version_is_otp_valid(VeskHalOtpBlockOtp3));
    list.number({"u5", "otp3", "curve"}, vesk_hal_version_get_sign_curve());
    list.bytes({"u5", "otp3", "pubkey"}, vesk_hal_version_get_sign_pubkey(),
               vesk_hal_version_get_sign_pubkey_size());

    const size_t signature_size = vesk_hal_version_get_signature_size();
    list.flag({"u5", "otp4", "valid"}, vesk_hal_version_is_otp_valid(VeskHalOtpBlockOtp4));
    list.bytes({"u5", "otp4", "mcu", "uid"}, vesk_hal_version_get_otp_mcu_uid(),
               vesk_hal_version_uid_size());
    list.bytes({"u5", "otp4", "otp1", "sig"}, vesk_hal_version_get_otp1_signature(),
               signature_size);
    list.next_is_last();
    list.bytes({"u5", "otp4", "otp2", "sig"}, vesk_hal_version_get_otp2_signature(),
               signature_size);
}

} // namespace

void vesk_hal_info_get_api_version(uint16_t* major, uint16_t* minor) {
    *major = 0;
    *minor = 0;
}

void vesk_hal_info_get(PropertyValueCallback out, char sep, void* context) {
    const Version* version = version_get();
    if (!version) return;

    Listing list{out, sep, context};
    list_firmware(list, version);
    list_production(list);
    list_signatures(list);
}
