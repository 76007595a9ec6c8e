#pragma once
// The application object of a program built on widget windows; it adds nothing to the framework's.
#include "vt/uia/Application.h"

namespace VT::VWL {

class App : public UIA::Application {};

}  // namespace VT::VWL
