#pragma once

#include <services/Forward.h>

#include <ui/View.h>

#include <memory>
#include <vector>

namespace services {

// The place a screen reserves for its bottom banner. It keeps the frame the screen's layout gives it
// (a banner inside never resizes it), has no background of its own and draws nothing while no banner in
// it is filled, so the screen shows through. Create with ui::make<BannerContainerView>().
class BannerContainerView : public ui::View {
public:
    using ui::View::View;

    // The banner views directly inside, in subview order.
    std::vector<std::shared_ptr<BannerView>> bannerViews() const;
    // True while no banner inside shows an ad.
    bool isEmpty() const;
};

} // namespace services
