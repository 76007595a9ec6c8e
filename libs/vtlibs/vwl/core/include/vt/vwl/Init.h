#pragma once
// Start-up and shut-down of the widget library, its one ManagerContainer, the skin-folder option and
// the process-wide list of style-error handlers. UI thread only.
#include <cstdint>
#include <functional>
#include <string>

namespace VT::VWL {

class ManagerContainer;
class StyleSheetManager;

// Checks the foundation library's versions, starts the region node pool and makes the container.
// Called while initialised, it reports an assertion and then replaces the container.
bool init();
// Deletes the container with every stylesheet, cache and the skin path; releases the node pool.
void shutdown();
bool isInitialised();

// Whether a "skin" folder beside the program (or in the working directory) replaces the built-in
// resources. Read once, at the first resource request: set it before.
void setSkinFolderEnabled(bool enabled);
bool isSkinFolderEnabled();

// Null while the library is not initialised.
ManagerContainer* getManagerContainer();
// The container's stylesheet manager; an assertion when not initialised.
StyleSheetManager& getStyleSheetManager();

using StyleErrorHandler = std::function<void(const std::string& message)>;
// Registers a receiver of style errors; the answer removes it again.
std::uint32_t addStyleErrorHandler(StyleErrorHandler handler);
void removeStyleErrorHandler(std::uint32_t id);
// Hands the message to every handler, in the order they were added, each with its own copy.
void notifyStyleError(const std::string& message);

}  // namespace VT::VWL
