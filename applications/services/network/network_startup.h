#pragma once

/// The start-up hook: starts lwIP and creates the records "network" and "mongoose_dns".
void network_on_system_start();
