#pragma once

#include <ui/Forward.h>

namespace ui {

// The app's side of the application life cycle. Held weakly; every method
// has a default.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual void applicationDidFinishLaunching(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    // The user asked to quit (closed the desktop window): true terminates at
    // once; false keeps the app running, and the app calls
    // Application::terminate() itself if the user then confirms.
    virtual bool applicationShouldTerminate(Application&) { return true; }
};

} // namespace ui
