#pragma once
// The caller's company name: the default caption of every alert box.
#include <string>

namespace VT::GP {

// Keeps at most the first 255 bytes of `name`; null leaves the name as it is.
void setCompanyName(const char* name);
std::string companyName();

}  // namespace VT::GP
