#include "os/core/Process.h"

#include <unistd.h>

namespace os {

void exitProcess(int code) { ::_exit(code); }

void waitForSignal() { ::pause(); }

}  // namespace os
