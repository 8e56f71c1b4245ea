/// A view into lwIP's connections and memory pools.
///
/// Any thread but lwIP's own, once the network core runs: each call takes the core lock.
#pragma once

#include <cstdint>
#include <string>

enum NetstatLog : uint8_t {
    NetstatLogNever,
    NetstatLogOnOverload, ///< One warning for each overloaded pool.
    NetstatLogMAX,
};

/// True while connections, time-outs or receive buffers are at least 85 % used. Servers turn new
/// work away then.
bool netstat_is_overloaded(NetstatLog log);

/// Tables for a terminal, with their heading.
std::string netstat_format_connections();
std::string netstat_format_pools();
