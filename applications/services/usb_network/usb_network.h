/// The device as a USB network adapter (NCM), with a DHCP server for the host.
///
/// The record "usb_network" exists once lwIP has the interface `NetworkNetifUsb`.
#pragma once

#include "lib/vesk/vesk.h"

#include <cstdint>

enum UsbNetworkState : uint8_t {
    UsbNetworkStateUnknown,
    UsbNetworkStateDown,
    UsbNetworkStateUp, ///< A host has mounted the device and has not suspended it.
};

struct UsbNetwork;

int32_t usb_srv(void* context);

/// State of one `UsbNetworkState`. Subscribers run on the USB thread, without the core lock.
VeskState* usb_network_get_state(UsbNetwork* usb_network);
