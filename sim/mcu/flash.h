/// The flash interface, with the OTP area ("otp.bin") and the chip's identity and option bytes
/// ("mcu.bin") in the state folder.
#pragma once

namespace sim {

void add_flash();

} // namespace sim
