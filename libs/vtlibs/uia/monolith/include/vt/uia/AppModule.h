#pragma once
// The application module and the framework's entry. A program has one module, a static object
// derived from AppModule (the first constructed in the process is the main module); its entry
// function calls runMainModule, which starts the module, runs the application's message loop when
// the start succeeded, and shuts the module down.
#include <cstdint>
#include <memory>
#include <string>

namespace VT::UIA {

class IApplication;

class AppModule {
public:
    AppModule();
    // Releases an attached application as releaseApplication does.
    virtual ~AppModule();
    AppModule(const AppModule&) = delete;
    AppModule& operator=(const AppModule&) = delete;

    // The program builds its libraries and its application here and attaches it (setApplication).
    virtual bool initialize() = 0;
    // The program releases the application and stops its libraries; runs also after a failed start.
    virtual void shutdown(bool startResult) = 0;
    // Whether the user-interface language comes from the preferences ("Locale"); false here.
    virtual bool useLocaleSetting();
    // The language code to set, or empty to let the foundation library derive it from the system.
    virtual std::string getLocale(bool useSetting);

    static AppModule* getMainModule();

    IApplication* getApplication() const { return application_.get(); }
    // Attaches `application`, which the module owns from then on, gives it this module and
    // initialises it; a failed initialisation shuts it down (false) and leaves it attached. With an
    // application already attached (or a null one) it answers false and does not take
    // `application`, which stays with the caller untouched.
    bool setApplication(IApplication* application);
    // Shuts the attached application down with the start result, detaches and deletes it.
    void releaseApplication();

    // Picks the user-interface language, allocates the foundation library's thread slot and runs
    // initialize; answers and records its result. The runner calls it.
    bool start();
    bool getStartResult() const { return startResult_; }

    // Appends the program's file version from its version block to `out`, or "?.??.???" (and
    // answers false) when the program has none.
    bool getFileVersion(std::string& out);

private:
    bool startResult_ = false;
    std::unique_ptr<IApplication> application_;
};

// The framework's entry: starts the main module, runs its application when the start succeeded and
// shuts it down; returns at once without a main module.
void runMainModule();

// The host kind: 0 for a standalone program, which never changes it. The parts that behave
// differently inside a host read it.
const std::int32_t* getHostKind();

}  // namespace VT::UIA
