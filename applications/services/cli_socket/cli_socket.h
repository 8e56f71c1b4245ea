/// The shell on TCP port 23. It has no login: clients on the USB network are always admitted, those
/// on Wi-Fi only while the knob `cli_wifi_enabled` is set.
#pragma once

void cli_socket_on_system_start();
