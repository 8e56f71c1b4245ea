/// Clock, random numbers, log and files come from targets/q17/mongoose_port.
#pragma once

#include <alloca.h>
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>

#define MG_ENABLE_CUSTOM_LOG 1
#define MG_ENABLE_CUSTOM_MILLIS 1
#define MG_ENABLE_CUSTOM_RANDOM 1

// Connections are set up by lib/mongoose_tls.
#define MG_TLS MG_TLS_MBED

#define MG_IO_SIZE 4096
#define MG_PATH_MAX 512
#define MG_SOCK_LISTEN_BACKLOG_SIZE 64

// A buffer is copied to grow, so a connection needs twice this for a moment; the default is more
// than the whole heap.
#define MG_MAX_RECV_SIZE (256UL * 1024UL)

// File serving keeps the remaining length in the last word; the rest is the connection owner's.
#define MG_DATA_SIZE 64
