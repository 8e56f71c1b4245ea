/// lwIP's system objects are the core runtime's. Implemented in targets/q17/lwip_port.
#pragma once

#include <stddef.h>

// Handles are pointers and lwIP passes their address, so the validity macros below test both
// levels: the address given and the pointer stored there.
typedef struct VeskMutex* sys_mutex_t;
typedef struct VeskSemaphore* sys_sem_t;
typedef struct {
    struct VeskMessageQueue* mbx;
} sys_mbox_t;
typedef struct ThreadWrapper* sys_thread_t;
typedef int sys_prot_t;

#define sys_mutex_valid(mutex) ((mutex) != NULL && *(mutex) != NULL)
// Forgets the pointer and frees nothing, so the object must be released first.
#define sys_mutex_set_invalid(mutex) (*(mutex) = NULL)
#define sys_sem_valid(sem) ((sem) != NULL && *(sem) != NULL)
#define sys_sem_set_invalid(sem) (*(sem) = NULL)
#define sys_mbox_valid(mbox) ((mbox) != NULL && (mbox)->mbx != NULL)
#define sys_mbox_set_invalid(mbox) ((mbox)->mbx = NULL)

// As LWIP_NETCONN_SEM_PER_THREAD is 1, a blocking netconn call waits on the calling thread's
// semaphore, not on one in each netconn.
#define LWIP_NETCONN_THREAD_SEM_GET() sys_arch_netconn_sem_get()
#define LWIP_NETCONN_THREAD_SEM_ALLOC() sys_arch_netconn_sem_alloc()
#define LWIP_NETCONN_THREAD_SEM_FREE() sys_arch_netconn_sem_free()

#ifdef __cplusplus
extern "C" {
#endif

sys_sem_t* sys_arch_netconn_sem_get(void);
void sys_arch_netconn_sem_alloc(void);
void sys_arch_netconn_sem_free(void);

#ifdef __cplusplus
}
#endif
