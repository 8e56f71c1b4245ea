/// A high-speed device with one NCM function. The controller driver and the OS layer are in
/// targets/q17/tinyusb_port.
#pragma once

#define CFG_TUSB_MCU OPT_MCU_NONE
#define CFG_TUSB_OS OPT_OS_CUSTOM
#define TUP_DCD_ENDPOINT_MAX 9
#define TUP_RHPORT_HIGHSPEED 1

#define CFG_TUD_ENABLED 1
#define CFG_TUD_MAX_SPEED OPT_MODE_HIGH_SPEED
#define CFG_TUD_ENDPOINT0_SIZE 64

#define CFG_TUD_NCM 1
#define CFG_TUD_NET_MTU 1514

// The class fills its IN blocks up to the OUT size, so the two must be equal. The IN blocks
// together take a whole TCP send buffer.
#define CFG_TUD_NCM_OUT_NTB_MAX_SIZE 12800
#define CFG_TUD_NCM_IN_NTB_MAX_SIZE CFG_TUD_NCM_OUT_NTB_MAX_SIZE
#define CFG_TUD_NCM_OUT_NTB_N 1
#define CFG_TUD_NCM_IN_NTB_N 3
#define CFG_TUD_NCM_OUT_MAX_DATAGRAMS_PER_NTB 8
#define CFG_TUD_NCM_IN_MAX_DATAGRAMS_PER_NTB 32
