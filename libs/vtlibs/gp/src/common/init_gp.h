#pragma once
// Seams of the foundation's start-up that its tests use.
#include <pthread.h>

namespace VT::GP::detail {

// How the thread-local slot is made and freed (pthread_key_create and pthread_key_delete unless
// a test says otherwise).
struct TlsOps {
    int (*create)(pthread_key_t* key) = nullptr;
    int (*destroy)(pthread_key_t key) = nullptr;
};
// Null restores the system's.
void setTlsOps(const TlsOps* ops);

}  // namespace VT::GP::detail
