// The system writes the crash report; here the library's request is turned into its terms.
#include "vt/gp/CrashHandler.h"

#include "os/core/CrashReport.h"
#include "vt/gp/Utf.h"

namespace VT::GP {

bool writeMiniDump(const std::u16string& path, std::int32_t kind, const ExceptionPointers* pointers)
{
    if (kind != 1 && kind != 2)
        return false;
    const std::string file = toUtf8(path);
    if (file.empty())
        return false;
    os::CrashException exception;
    const bool withException = pointers != nullptr && pointers->record != nullptr;
    if (withException) {
        exception.code = pointers->record->code;
        exception.address = pointers->record->address;
    }
    return os::writeCrashReport(file, kind == 2, withException ? &exception : nullptr);
}

}  // namespace VT::GP
