#pragma once

#include <ui/URLOpener.h>

namespace services {

// Opens web and mail URLs on the desktop with "xdg-open <url>" through ProcessLauncher::shared(). It
// opens nothing without a desktop session or without xdg-open (the completion then says false in the
// next run-loop turn, with the reason logged); an exit status other than 0, or a time-out, is false.
class DesktopURLOpener final : public ui::URLOpener {
public:
    // Makes a DesktopURLOpener the application's URL opener.
    static void install();

    bool canOpen(const std::string& url) const override;
    void open(const std::string& url, std::function<void(bool)> completion) override;
};

} // namespace services
