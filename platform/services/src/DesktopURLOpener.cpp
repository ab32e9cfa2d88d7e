/*
 * Opens URLs for ui::Application by passing them to xdg-open, provided there is a desktop session
 * and the program is installed. Otherwise it logs which of the two is missing and completes with
 * false.
 */
#include <services/DesktopSession.h>
#include <services/DesktopURLOpener.h>
#include <services/ProcessLauncher.h>

#include "XdgOpen.h"

#include <ui/Application.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

namespace services {

void DesktopURLOpener::install() {
    ui::Application::shared().setURLOpener(std::make_shared<DesktopURLOpener>());
}

bool DesktopURLOpener::canOpen(const std::string&) const {
    return DesktopSession::isAvailable() && ProcessLauncher::shared()->isAvailable("xdg-open");
}

void DesktopURLOpener::open(const std::string& url, std::function<void(bool)> completion) {
    if (!canOpen(url)) {
        // canOpen() has two conditions, so if the session is there, xdg-open is what was missing.
        core::Logger::error(DesktopSession::isAvailable() ? "not opened: xdg-open is not installed"
                                                          : "not opened: no desktop session");
        core::DispatchQueue::main().async([completion = std::move(completion)] {
            if (completion)
                completion(false);
        });
        return;
    }
    XdgOpen::handOff(url, std::move(completion));
}

} // namespace services
