#pragma once

#include <functional>
#include <string>

namespace ui {

// Hands web and mail addresses to whatever opens them outside the app (the desktop's browser and mail
// program). Installed on the Application by the program; main thread only.
class URLOpener {
public:
    virtual ~URLOpener() = default;

    // True when open() would hand `url` over (nothing is started to find out).
    virtual bool canOpen(const std::string& url) const = 0;
    // Hands `url` over; `completion` runs once, on the main queue, never inside the call, with whether
    // the hand-off happened.
    virtual void open(const std::string& url, std::function<void(bool)> completion) = 0;
};

} // namespace ui
