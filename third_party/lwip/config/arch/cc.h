/// What lwIP needs from the compiler and the C library. Implemented in targets/q17/lwip_port.
#pragma once

// lwIP takes `fd_set` and `timeval` from the C library if it sees them first. Including them here
// makes that the case in every file, whatever the order of its own includes.
#include <sys/select.h>
#include <sys/time.h>
#include <sys/types.h>

#include <stdint.h>

#define LWIP_TIMEVAL_PRIVATE 0
#define LWIP_ERRNO_STDINCLUDE 1
#define LWIP_NO_UNISTD_H 1
#define LWIP_DONT_PROVIDE_BYTEORDER_FUNCTIONS 1

#define lwip_htons(value) ((uint16_t)__builtin_bswap16(value))
#define lwip_htonl(value) ((uint32_t)__builtin_bswap32(value))

// Also starts TCP's and UDP's local ports at a random place at each boot.
#define LWIP_RAND() lwip_glue_rand()
#define LWIP_PLATFORM_DIAG(arguments) lwip_glue_log arguments
#define LWIP_PLATFORM_ASSERT(message) lwip_glue_assert(message)

#ifdef __cplusplus
extern "C" {
#endif

uint32_t lwip_glue_rand(void);
__attribute__((format(printf, 1, 2))) void lwip_glue_log(const char* format, ...);
__attribute__((noreturn)) void lwip_glue_assert(const char* message);

void sys_mark_tcpip_thread(void);
void sys_check_core_locking(void);

#ifdef __cplusplus
}
#endif
