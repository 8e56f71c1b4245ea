/// How the device presents itself to a USB host. TinyUSB calls all of this on the USB thread, and
/// reads each answer only after the call has returned.

#include "lib/bytes/bytes.h"
#include "lib/product/product.h"
#include "lib/toolbox/hex.h"
#include "lib/vesk/vesk.h"
#include "vesk_hal/version.h"

#include <tusb.h>

#include <array>
#include <optional>

namespace {

enum StringIndex : uint8_t {
    StringLanguage,
    StringManufacturer,
    StringProduct,
    StringSerial,
    StringInterface,
    StringMacAddress,
};

enum Interface : uint8_t { InterfaceControl, InterfaceData, InterfaceCount };
enum Endpoint : uint8_t { EndpointNotify = 0x81, EndpointIn = 0x82, EndpointOut = 0x02 };
enum VendorRequest : uint8_t { VendorRequestWebUsb = 1, VendorRequestMicrosoft = 2 };

constexpr uint16_t kUsbVersion = 0x0210;
constexpr uint16_t kLanguageUsEnglish = 0x0409;
constexpr size_t kMaxStringLength = 32;

constexpr uint16_t kConfigurationSize = 94;
constexpr uint16_t kBosSize = 64;
constexpr uint16_t kMicrosoftSetSize = 178;
constexpr uint16_t kMicrosoftSetIndex = 7;

constexpr tusb_desc_device_t kDevice{
    .bLength = sizeof(tusb_desc_device_t),
    .bDescriptorType = TUSB_DESC_DEVICE,
    .bcdUSB = kUsbVersion,
    .bDeviceClass = TUSB_CLASS_MISC,
    .bDeviceSubClass = MISC_SUBCLASS_COMMON,
    .bDeviceProtocol = MISC_PROTOCOL_IAD,
    .bMaxPacketSize0 = CFG_TUD_ENDPOINT0_SIZE,
    .idVendor = product::usb_vendor_id,
    .idProduct = product::usb_product_id,
    .bcdDevice = 0x0101,
    .iManufacturer = StringManufacturer,
    .iProduct = StringProduct,
    .iSerialNumber = StringSerial,
    .bNumConfigurations = 1,
};

constexpr tusb_desc_device_qualifier_t kQualifier{
    .bLength = sizeof(tusb_desc_device_qualifier_t),
    .bDescriptorType = TUSB_DESC_DEVICE_QUALIFIER,
    .bcdUSB = kUsbVersion,
    .bDeviceClass = kDevice.bDeviceClass,
    .bDeviceSubClass = kDevice.bDeviceSubClass,
    .bDeviceProtocol = kDevice.bDeviceProtocol,
    .bMaxPacketSize0 = kDevice.bMaxPacketSize0,
    .bNumConfigurations = 1,
    .bReserved = 0,
};

// One descriptor a line, each starting with its length and type.
// clang-format off
template <uint8_t Type, uint16_t BulkPacketSize>
constexpr auto kConfiguration = std::to_array<uint8_t>({
    9, Type, U16_TO_U8S_LE(kConfigurationSize), InterfaceCount, 1, 0, 0x80 /* bus-powered */, 500 / 2 /* mA */,
    8, TUSB_DESC_INTERFACE_ASSOCIATION, InterfaceControl, InterfaceCount, TUSB_CLASS_CDC, CDC_COMM_SUBCLASS_NETWORK_CONTROL_MODEL, 0, 0,

    9, TUSB_DESC_INTERFACE, InterfaceControl, 0, 1, TUSB_CLASS_CDC, CDC_COMM_SUBCLASS_NETWORK_CONTROL_MODEL, 0, StringInterface,
    5, TUSB_DESC_CS_INTERFACE, CDC_FUNC_DESC_HEADER, U16_TO_U8S_LE(0x0110),
    5, TUSB_DESC_CS_INTERFACE, CDC_FUNC_DESC_UNION, InterfaceControl, InterfaceData,
    13, TUSB_DESC_CS_INTERFACE, CDC_FUNC_DESC_ETHERNET_NETWORKING, StringMacAddress, 0, 0, 0, 0, U16_TO_U8S_LE(CFG_TUD_NET_MTU), 0, 0, 0,
    6, TUSB_DESC_CS_INTERFACE, CDC_FUNC_DESC_NCM, U16_TO_U8S_LE(0x0100), 0x01 /* capabilities */,
    7, TUSB_DESC_ENDPOINT, EndpointNotify, TUSB_XFER_INTERRUPT, U16_TO_U8S_LE(64), 10,

    // The data interface is idle in its first setting and carries frames in its second.
    9, TUSB_DESC_INTERFACE, InterfaceData, 0, 0, TUSB_CLASS_CDC_DATA, 0, NCM_DATA_PROTOCOL_NETWORK_TRANSFER_BLOCK, 0,
    9, TUSB_DESC_INTERFACE, InterfaceData, 1, 2, TUSB_CLASS_CDC_DATA, 0, NCM_DATA_PROTOCOL_NETWORK_TRANSFER_BLOCK, 0,
    7, TUSB_DESC_ENDPOINT, EndpointIn, TUSB_XFER_BULK, U16_TO_U8S_LE(BulkPacketSize), 0,
    7, TUSB_DESC_ENDPOINT, EndpointOut, TUSB_XFER_BULK, U16_TO_U8S_LE(BulkPacketSize), 0,
});

constexpr uint8_t kBos[] = {
    TUD_BOS_DESCRIPTOR(kBosSize, 3),
    TUD_BOS_WEBUSB_DESCRIPTOR(VendorRequestWebUsb, 1 /* landing page */),
    TUD_BOS_MS_OS_20_DESCRIPTOR(kMicrosoftSetSize, VendorRequestMicrosoft),
    7, TUSB_DESC_DEVICE_CAPABILITY, DEVICE_CAPABILITY_USB20_EXTENSION, 0, 0, 0, 0,
};
// clang-format on

static_assert(kConfiguration<TUSB_DESC_CONFIGURATION, 512>.size() == kConfigurationSize);
static_assert(sizeof kBos == kBosSize);

/// Holds the answer that is made at run time; there is one control transfer at a time.
alignas(uint16_t) std::array<uint8_t, kMicrosoftSetSize> answer;

template <uint8_t Type>
const uint8_t* configuration(uint8_t index, bool high_speed) {
    if (index != 0) return nullptr;
    return high_speed ? kConfiguration<Type, TUSB_EPSIZE_BULK_HS>.data()
                      : kConfiguration<Type, TUSB_EPSIZE_BULK_FS>.data();
}

void write_utf16(ByteWriter& writer, std::string_view ascii) {
    for (const char c : ascii) writer.u16(static_cast<uint8_t>(c));
}

std::optional<std::string> string_text(uint8_t index) {
    switch (index) {
    case StringManufacturer: return product::maker_name;
    case StringProduct: return "KELMO Strip USB Ethernet";
    case StringSerial:
        return hex_bytes_to_string({vesk_hal_version_uid(), vesk_hal_version_uid_size()});
    case StringInterface: return "Network Interface";
    case StringMacAddress: {
        std::string digits =
            hex_bytes_to_string({vesk_hal_version_get_usb_mac(), kVeskHalUsbMacSize});
        vesk_string_to_upper_in_place(&digits);
        return digits;
    }
    default: return {};
    }
}

ByteSpan webusb_url() {
    constexpr uint8_t kUrlDescriptor = 3;
    constexpr uint8_t kSchemeHttp = 0;
    constexpr std::string_view host = product::usb_landing_host;
    ByteWriter writer{answer};
    return writer.u8(3 + host.size())
        .u8(kUrlDescriptor)
        .u8(kSchemeHttp)
        .bytes(byte_view(host))
        .written();
}

/// Makes Windows 8.1 and later bind its own NCM driver.
ByteSpan microsoft_descriptor_set() {
    using namespace std::string_view_literals;
    constexpr uint32_t kWindows81 = 0x06030000;
    constexpr uint16_t kRegMultiSz = 7;
    constexpr auto kPropertyName = "DeviceInterfaceGUIDs\0"sv;
    constexpr auto kPropertyValue = "{12345678-0D08-43FD-8B3E-127CA8AFFF9D}\0\0"sv;

    ByteWriter writer{answer};
    const auto rest = [&] { return static_cast<uint16_t>(writer.remaining()); };
    const auto subset = [&](uint16_t type) {
        const uint16_t size = rest();
        writer.u16(8).u16(type).u8(0 /* the first */).u8(0).u16(size);
    };
    writer.u16(10).u16(MS_OS_20_SET_HEADER_DESCRIPTOR).u32(kWindows81).u16(kMicrosoftSetSize);
    subset(MS_OS_20_SUBSET_HEADER_CONFIGURATION);
    subset(MS_OS_20_SUBSET_HEADER_FUNCTION);
    writer.u16(20).u16(MS_OS_20_FEATURE_COMPATBLE_ID).text("WINNCM", 8).fill(8);
    writer.u16(rest()).u16(MS_OS_20_FEATURE_REG_PROPERTY).u16(kRegMultiSz);
    for (const std::string_view text : {kPropertyName, kPropertyValue}) {
        writer.u16(static_cast<uint16_t>(2 * text.size()));
        write_utf16(writer, text);
    }
    vesk_check(writer.ok() && writer.remaining() == 0);
    return writer.written();
}

} // namespace

const uint8_t* tud_descriptor_device_cb() {
    return reinterpret_cast<const uint8_t*>(&kDevice);
}

const uint8_t* tud_descriptor_device_qualifier_cb() {
    return reinterpret_cast<const uint8_t*>(&kQualifier);
}

const uint8_t* tud_descriptor_configuration_cb(uint8_t index) {
    return configuration<TUSB_DESC_CONFIGURATION>(index, tud_speed_get() == TUSB_SPEED_HIGH);
}

const uint8_t* tud_descriptor_other_speed_configuration_cb(uint8_t index) {
    return configuration<TUSB_DESC_OTHER_SPEED_CONFIG>(index, tud_speed_get() != TUSB_SPEED_HIGH);
}

const uint8_t* tud_descriptor_bos_cb() {
    return kBos;
}

const uint16_t* tud_descriptor_string_cb(uint8_t index, uint16_t /*language*/) {
    ByteWriter writer{answer};
    writer.u8(0).u8(TUSB_DESC_STRING);
    if (index == StringLanguage) {
        writer.u16(kLanguageUsEnglish);
    } else if (const auto text = string_text(index)) {
        write_utf16(writer, std::string_view{*text}.substr(0, kMaxStringLength));
    } else {
        return nullptr;
    }
    answer[0] = static_cast<uint8_t>(writer.position());
    return reinterpret_cast<const uint16_t*>(answer.data());
}

bool tud_vendor_control_xfer_cb(uint8_t port, uint8_t stage,
                                const tusb_control_request_t* request) {
    if (stage != CONTROL_STAGE_SETUP) return true;
    if (request->bmRequestType_bit.type != TUSB_REQ_TYPE_VENDOR) return false;

    ByteSpan reply;
    if (request->bRequest == VendorRequestWebUsb) {
        reply = webusb_url();
    } else if (request->bRequest == VendorRequestMicrosoft &&
               request->wIndex == kMicrosoftSetIndex) {
        reply = microsoft_descriptor_set();
    } else {
        return false;
    }
    return tud_control_xfer(port, request, reply.data(), static_cast<uint16_t>(reply.size()));
}
