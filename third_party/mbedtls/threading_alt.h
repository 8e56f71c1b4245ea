#pragma once

/// Holds nothing: targets/q17/mbedtls_port lets one mutex stand for all.
typedef char mbedtls_threading_mutex_t;
