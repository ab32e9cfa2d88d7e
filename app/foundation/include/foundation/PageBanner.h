#pragma once

#include <services/BannerContainerView.h>

#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace foundation {

// The ad banner slot at the bottom of a page: the banner hidden, and held one banner height below the
// root's bottom edge by `bottom` until the page shows an ad and moves it up. The page adds `view` to its
// root itself (its place among the page's views is the page's). Main thread only.
struct PageBanner {
    std::shared_ptr<services::BannerContainerView> view;
    std::shared_ptr<ui::Constraint> bottom;

    static PageBanner make(ui::View& root);

    // Across the whole width of the root, kBannerHeight tall, with `bottom`.
    std::vector<std::shared_ptr<ui::Constraint>> placement(ui::View& root) const;

    // Hands the banner and its bottom constraint to a page that shows ads.
    template <typename Page> void attach(Page& page) const {
        page.setAdBannerView(view);
        page.setAdBannerBottom(bottom);
    }
};

} // namespace foundation
