#pragma once
// The desktop's file chooser as a platform service: a modal dialog that asks for a file to open, a
// file name to save to, or a folder. The real chooser is the desktop portal's, with zenity where
// no portal answers; the headless one answers what a test scripted. A dialog runs on the UI
// thread and keeps serving its messages (timers, painting) until it ends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/msg/Message.h"

namespace os::dialog {

enum class ChooserKind { open, save, folder };

// A filter as the dialog lists it: its description and its patterns, Windows style ("*.wav;*.aif",
// and "*.*" for every file).
struct FileFilter {
    std::string description;
    std::string pattern;
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct FileChooserRequest {
    ChooserKind kind = ChooserKind::open;
    msg::WindowHandle owner;  // the window the dialog belongs to, or none
    std::string title;        // UTF-8; empty leaves the desktop's own
    std::vector<FileFilter> filters;
    int selectedFilter = -1;    // the filter shown first; -1 for the first of the list
    std::string initialFolder;  // where the dialog starts; empty for the desktop's choice
    std::string initialFile;    // a full path to preselect; empty for none
    bool allowNewFolder = true;
};

enum class Outcome {
    confirmed,    // the user chose `path`
    cancelled,    // the user closed the dialog, or the program was told to quit meanwhile
    failed,       // a dialog was shown but its answer cannot be used (`reason` says why)
    unavailable,  // no dialog could be shown (`reason` says why)
};

struct FileChooserAnswer {
    Outcome outcome = Outcome::cancelled;
    std::string path;       // absolute, UTF-8
    int chosenFilter = -1;  // the filter in use when the user confirmed; -1 when the chooser does not tell
    std::string reason;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual FileChooserAnswer run(const FileChooserRequest& request) = 0;
};

// The process's chooser: the installed one, or the system chooser.
FileChooser& fileChooser();
// Installs `chooser` (not owned) for the whole process, or the system chooser again for nullptr.
FileChooser* setFileChooser(FileChooser* chooser);

struct SystemChooserOptions {
    std::string busAddress;  // the D-Bus to find the portal on; empty for the session bus
    bool usePortal = true;
    std::string zenity;  // the program; empty to look for "zenity" on PATH at each run
};

// The portal when it answers, else zenity when it is installed, else unavailable with both reasons.
// One dialog at a time per process: a second one while the first runs fails.
std::unique_ptr<FileChooser> makeSystemFileChooser(SystemChooserOptions options = {});
// The desktop portal's FileChooser interface on the given bus (empty: the session bus).
std::unique_ptr<FileChooser> makePortalFileChooser(std::string busAddress = {});
// `zenity --file-selection` run as `program`.
std::unique_ptr<FileChooser> makeZenityFileChooser(std::string program);

// The chooser without a desktop: records each request and answers the scripted answer
// (unavailable until one is set).
FileChooser& headlessFileChooser();
void setHeadlessAnswer(FileChooserAnswer answer);
std::vector<FileChooserRequest> headlessRequests();
void clearHeadlessRequests();

}  // namespace os::dialog
