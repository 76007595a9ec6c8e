#pragma once
// The framework's guarded sections: an exception that leaves one is offered to the foundation
// library's crash filter, which writes its reports when crash reporting is armed and otherwise
// passes the exception on.
#include <utility>

#include "vt/gp/CrashHandler.h"

namespace VT::UIA::DETAIL {

// Runs `body`; false when the filter handled an exception, which then ends here. Every other
// exception continues to the caller.
template <typename Body> bool runGuarded(Body&& body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        GP::ExceptionRecord record{};
        const GP::ExceptionPointers pointers{&record, nullptr};
        if (GP::crashHandler(&pointers) != GP::continueSearch) {
            return false;
        }
        throw;
    }
}

}  // namespace VT::UIA::DETAIL
