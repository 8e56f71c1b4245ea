/// Bus clocks and reset lines of the peripherals. Any thread.
///
/// An APB peripheral is either off and in reset, or on and out of reset, and asking for the state
/// that it already has is fatal: that catches two drivers which both think they own it. AHB
/// peripherals are shared, so they are not checked.
#pragma once

#include <cstdint>

/// Each group id opens the peripherals of one register pair, and switches nothing itself.
enum VeskHalBus : uint8_t {
    VeskHalBusAHB1_GRP1,
    VeskHalBusGPDMA1,
    VeskHalBusCORDIC,
    VeskHalBusFMAC,
    VeskHalBusMDF1,
    VeskHalBusFLASH,
    VeskHalBusCRC,
    VeskHalBusTSC,
    VeskHalBusRAMCFG,
    VeskHalBusDMA2D,
    VeskHalBusGTZC1,
    VeskHalBusBKPSRAM,
    VeskHalBusICACHE1,
    VeskHalBusDCACHE1,
    VeskHalBusSRAM1,

    VeskHalBusAHB2_GRP1,
    VeskHalBusGPIOA,
    VeskHalBusGPIOB,
    VeskHalBusGPIOC,
    VeskHalBusGPIOD,
    VeskHalBusGPIOE,
    VeskHalBusGPIOF,
    VeskHalBusGPIOG,
    VeskHalBusGPIOH,
    VeskHalBusGPIOI,
    VeskHalBusGPIOJ,
    VeskHalBusADC12,
    VeskHalBusDCMI_PSSI,
    VeskHalBusOTG_HS,
    VeskHalBusUSBHS,
    VeskHalBusUSBPHY,
    VeskHalBusRNG,
    VeskHalBusPKA,
    VeskHalBusOCTOSPIM,
    VeskHalBusOTFDEC1,
    VeskHalBusSDMMC1,
    VeskHalBusSDMMC2,
    VeskHalBusSRAM2,
    VeskHalBusSRAM3,

    VeskHalBusAHB3_GRP1,
    VeskHalBusLPGPIO1,
    VeskHalBusPWR,
    VeskHalBusADC4,
    VeskHalBusDAC1,
    VeskHalBusLPDMA1,
    VeskHalBusADF1,
    VeskHalBusGTZC2,
    VeskHalBusSRAM4,

    VeskHalBusAHB2_GRP2,
    VeskHalBusFSMC,
    VeskHalBusOCTOSPI1,
    VeskHalBusOCTOSPI2,
    VeskHalBusHSPI1,
    VeskHalBusSRAM5,

    VeskHalBusAPB1_GRP1,
    VeskHalBusTIM2,
    VeskHalBusTIM3,
    VeskHalBusTIM4,
    VeskHalBusTIM5,
    VeskHalBusTIM6,
    VeskHalBusTIM7,
    VeskHalBusWWDG,
    VeskHalBusSPI2,
    VeskHalBusUSART2,
    VeskHalBusUSART3,
    VeskHalBusUART4,
    VeskHalBusUART5,
    VeskHalBusI2C1,
    VeskHalBusI2C2,
    VeskHalBusCRS,
    VeskHalBusUSART6,

    VeskHalBusAPB1_GRP2,
    VeskHalBusI2C4,
    VeskHalBusLPTIM2,
    VeskHalBusFDCAN1,
    VeskHalBusUCPD1,
    VeskHalBusI2C5,
    VeskHalBusI2C6,

    VeskHalBusAPB2_GRP1,
    VeskHalBusTIM1,
    VeskHalBusSPI1,
    VeskHalBusTIM8,
    VeskHalBusUSART1,
    VeskHalBusTIM15,
    VeskHalBusTIM16,
    VeskHalBusTIM17,
    VeskHalBusSAI1,
    VeskHalBusSAI2,

    VeskHalBusAPB3_GRP1,
    VeskHalBusSYSCFG,
    VeskHalBusSPI3,
    VeskHalBusLPUART1,
    VeskHalBusI2C3,
    VeskHalBusLPTIM1,
    VeskHalBusLPTIM3,
    VeskHalBusLPTIM4,
    VeskHalBusOPAMP,
    VeskHalBusCOMP,
    VeskHalBusVREFBUF,
    VeskHalBusRTCAPB,

    VeskHalBusMax,
};

/// Puts every APB peripheral into reset with its clock off.
void vesk_hal_bus_init_early();
/// Clocks and releases every APB peripheral, ahead of a jump into another image.
void vesk_hal_bus_deinit_early();

void vesk_hal_bus_enable(VeskHalBus bus);
/// Pulses the reset line of a running peripheral.
void vesk_hal_bus_reset(VeskHalBus bus);
void vesk_hal_bus_disable(VeskHalBus bus);
bool vesk_hal_bus_is_enabled(VeskHalBus bus);
