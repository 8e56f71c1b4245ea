#pragma once

/// Sets the RTC from the SNTP server at `server_address`. Blocks for up to 31 s, and until the
/// network core runs. False, with the RTC left alone, if no usable answer came.
bool time_update_from_server(const char* server_address);
