// Path texts come from the command line, dropped files, other instances and file names on disk:
// any bytes parse, the parts always rebuild the full path, and a second parse agrees with the first.
#include "vt/gp/FileType.h"
#include "vt/gp/Path.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::string backslashed(std::string s)
{
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = VT::GP::FileTypeRegistry::registerBuiltins();
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);

    VT::GP::Path p(text);
    const std::string& full = p.getFullPath();
    check(p.getVolume() + p.getFolder() + p.getName() + p.getExtension() == full);
    check(p.isEmpty() == (p.getKind() == VT::GP::Path::kindNone));
    check(!p.isRelative() || p.getKind() == VT::GP::Path::kindFile);
    check(p.getContainerSubpath().empty() || p.getKind() == VT::GP::Path::kindFile);
    // The text is the full path and the subpath (drive paths with backslashes only); a folder,
    // volume or empty path may have dropped a subpath.
    const bool drive = VT::GP::Path::separatorFor(text) == '\\';
    const std::string rebuilt = full + p.getContainerSubpath();
    if (drive)
        check(backslashed(text).compare(0, full.size(), full) == 0 &&
              (p.getContainerSubpath().empty() || backslashed(rebuilt) == backslashed(text)));
    else
        check(text.compare(0, full.size(), full) == 0 &&
              (p.getContainerSubpath().empty() || rebuilt == text));

    VT::GP::Path again(rebuilt);
    check(again.getFullPath() == full && again.getName() == p.getName() && again.getKind() == p.getKind() &&
          again.getContainerSubpath() == p.getContainerSubpath());

    VT::GP::Path edited = p;
    edited.resolveFileType();
    edited.setExtension(text.substr(0, 8));
    edited.setFolder(text.substr(0, 16), size % 2 == 0);
    edited.setVolume(text.substr(0, 3));
    check(edited.getVolume() + edited.getFolder() + edited.getName() + edited.getExtension() ==
          edited.getFullPath());
    (void)p.getExtensionWithoutDot();
    (void)p.getFolderPath(true);
    return 0;
}
