#include "os/core/ThreadSlot.h"

#include <pthread.h>

namespace os {

static_assert(sizeof(pthread_key_t) <= sizeof(std::uint32_t), "a key fits a slot number");

bool allocThreadSlot(std::uint32_t& slot)
{
    pthread_key_t key = 0;
    if (::pthread_key_create(&key, nullptr) != 0)
        return false;
    slot = static_cast<std::uint32_t>(key);
    return true;
}

bool freeThreadSlot(std::uint32_t slot)
{
    return ::pthread_key_delete(static_cast<pthread_key_t>(slot)) == 0;
}

bool setThreadSlotValue(std::uint32_t slot, void* value)
{
    return ::pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

void* threadSlotValue(std::uint32_t slot) { return ::pthread_getspecific(static_cast<pthread_key_t>(slot)); }

}  // namespace os
