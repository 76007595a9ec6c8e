#include "vt/gp/CompanyName.h"

#include <cstring>
#include <mutex>

namespace VT::GP {
namespace {
std::mutex g_mutex;
char g_name[256] = "Veltrano";
}  // namespace

void setCompanyName(const char* name)
{
    if (!name)
        return;
    std::lock_guard lock(g_mutex);
    std::size_t n = ::strnlen(name, sizeof g_name - 1);
    std::memcpy(g_name, name, n);
    g_name[n] = '\0';
}

std::string companyName()
{
    std::lock_guard lock(g_mutex);
    return g_name;
}

}  // namespace VT::GP
