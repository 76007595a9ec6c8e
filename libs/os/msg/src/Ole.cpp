#include "os/msg/Ole.h"

namespace os::msg {
namespace {
thread_local int tOle = 0;
thread_local int tCom = 0;
}  // namespace

std::int32_t oleInitialize() { return tOle++ == 0 ? resultOk : resultFalse; }

void oleUninitialize()
{
    if (tOle > 0) {
        --tOle;
    }
}

std::int32_t comInitialize() { return tCom++ == 0 ? resultOk : resultFalse; }

void comUninitialize()
{
    if (tCom > 0) {
        --tCom;
    }
}

int oleInitCount() { return tOle; }
int comInitCount() { return tCom; }

}  // namespace os::msg
