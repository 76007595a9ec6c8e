// The updater program: its module is built before main runs, and the framework runs it.
#include "vt/app/HPQ7G3UpdaterAppModule.h"

namespace {
VT::HPQ7G3UpdaterAppModule theModule;
}  // namespace

int main()
{
    VT::UIA::runMainModule();
    return 0;
}
