/// The SPI controllers, as far as a transmitting master needs them.
#pragma once

#include <cstdint>

namespace platform::spi {

enum class Instance : uint8_t { Spi1, Spi2 };

enum class Role : uint8_t { Slave, Master };
enum class Direction : uint8_t { FullDuplex, SimplexTx, SimplexRx, HalfDuplexTx, HalfDuplexRx };
enum class Polarity : uint8_t { IdleLow, IdleHigh };
enum class Phase : uint8_t { FirstEdge, SecondEdge };
enum class SlaveSelect : uint8_t { Software, HardwareInput, HardwareOutput };
enum class BitOrder : uint8_t { MsbFirst, LsbFirst };

struct Config {
    Role mode = Role::Slave;
    Direction transfer_dir = Direction::FullDuplex;
    uint8_t data_width = 8; ///< Bits in a frame.
    Polarity clk_polarity = Polarity::IdleLow;
    Phase clk_phase = Phase::FirstEdge;
    SlaveSelect nss_mode = SlaveSelect::Software;
    uint16_t baud_prescaller = 2; ///< Divides the kernel clock: 2, 4, ... 256.
    BitOrder bit_order = BitOrder::MsbFirst;
    bool crc_mode = false;
    uint32_t crc_poly = 7;
};

/// Only while the controller is disabled.
void configure(Instance spi, const Config& config);
/// A master with software slave select sends only while this level is high.
void set_internal_select(Instance spi, bool high);

void set_enabled(Instance spi, bool enabled);
bool is_enabled(Instance spi);
/// Lets an enabled master start clocking.
void start(Instance spi);
void set_tx_dma(Instance spi, bool enabled);

bool has_tx_room(Instance spi);
void write(Instance spi, uint8_t byte);
/// Whether the last byte has left the shift register.
bool is_tx_complete(Instance spi);
void clear_overrun(Instance spi);

} // namespace platform::spi
