#pragma once

#include <ui/ViewController.h>

namespace services {

// Stands in for the full-screen screens of outside services (an interstitial ad, a consent form) that
// this platform does not have: a plain full-screen screen that the fakes present and dismiss on command.
class FullScreenPlaceholderController : public ui::ViewController {
public:
    // `purpose` names what it stands for ("interstitial", "consent form"); it becomes the title.
    explicit FullScreenPlaceholderController(std::string purpose);

protected:
    void initialize() override;
    void viewDidLoad() override;
};

} // namespace services
