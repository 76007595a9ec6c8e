#pragma once
// The application object: receiver of application-wide events, owner of the message loop, the quit
// request and its veto, the event timers and the UI-thread call queue. A program derives its own
// application from Application and attaches one to its module (AppModule.h). Everything here runs
// on the UI thread, except IApplication::postToUiThread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "vt/uia/Accelerators.h"
#include "vt/uia/EventTarget.h"
#include "vt/uia/EventTimerManager.h"
#include "vt/uia/Menu.h"

namespace VT::UIA {

class AppModule;
class StandaloneWindow;

namespace DETAIL {
class ApplicationImpl;
}

// What the module base sees of the application.
class IApplication {
public:
    virtual ~IApplication() = default;

    virtual void setModule(AppModule* module) = 0;
    // The message loop: 0 when it ended by the quit request, -1 when the message queue failed
    // (the display connection was lost), which is logged.
    virtual int run() = 0;
    virtual bool initialize() = 0;
    // May run twice (a failed start, then the release).
    virtual void shutdown(bool startResult) = 0;
    virtual bool requestQuit() = 0;
    // Any thread: queues `call` to run on the UI thread, in posting order, from the message loop.
    virtual void postToUiThread(std::function<void()> call) = 0;
    virtual void setTimerBasePeriod(std::int32_t periodMs) = 0;
    virtual std::int32_t getTimerBasePeriod() = 0;
};

class Application : public EventTarget, public IApplication {
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application of the main module, or null.
    static Application* getInstance();

    // Every event sent to the application goes through handleWindowEvent, with the main window as
    // the source.
    bool sendEvent(std::int32_t code, void* data) override;
    // The quit command (EventCode::Command with CommandId::Quit) asks EventCode::QuitQuery of this
    // object's own handler; accepted, it destroys the main window and requests the quit.
    bool handleEvent(std::int32_t code, void* data) override;

    virtual std::string getHostName() const;
    // Hands the event to handleEvent; `source` is the window it comes from, or null.
    virtual bool handleWindowEvent(std::int32_t code, void* data, StandaloneWindow* source);
    virtual void onSuspend();
    virtual void onResume();

    void setModule(AppModule* module) override;
    AppModule* getModule() const { return module_; }
    int run() override;
    bool initialize() override;
    void shutdown(bool startResult) override;
    // Sets the quit flag (the loop ends after the current message) and posts the quit command to the
    // main window when it has a system window; always true.
    bool requestQuit() override;
    bool isQuitRequested() const { return quitRequested_; }
    void postToUiThread(std::function<void()> call) override;
    void setTimerBasePeriod(std::int32_t periodMs) override;
    std::int32_t getTimerBasePeriod() override;

    // Null sets the empty name.
    void setName(const char* name);
    const char* getName() const { return name_.c_str(); }

    // Recorded by the main window's creation; not owned.
    void setMainWindow(StandaloneWindow* window) { mainWindow_ = window; }
    StandaloneWindow* getMainWindow() const { return mainWindow_; }
    // The main window reports its destruction (on EventCode::WindowDestroyed), so the application
    // never keeps a pointer to a window that is gone. Other windows are ignored.
    void onWindowDestroyed(StandaloneWindow* window);

    EventTimerManager& getTimerManager() { return timers_; }

    // Windows install the menu bar when they are created, if it holds a menu.
    HMenuBar& getMenuBar() { return menuBar_; }
    // The accelerator table; no key reaches it in a standalone program (host kind 0).
    AcceleratorManagerImpl& getAccelerators() { return accelerators_; }

    // Per-monitor scaling (ScreenScaling.h); off unless a program turns it on.
    void setDpiScaling(bool on) { dpiScaling_ = on; }
    bool isDpiScaling() const { return dpiScaling_; }

private:
    std::unique_ptr<DETAIL::ApplicationImpl> impl_;
    AppModule* module_ = nullptr;
    std::string name_;
    StandaloneWindow* mainWindow_ = nullptr;
    bool quitRequested_ = false;
    bool dpiScaling_ = false;
    HMenuBar menuBar_;
    AcceleratorManagerImplMap accelerators_;
    EventTimerManager timers_;
};

}  // namespace VT::UIA
