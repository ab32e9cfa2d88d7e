#include <home/CoreNetworkAnimationView.h>

namespace home {

void CoreNetworkAnimationView::initialize() {
    View::initialize();
    setHidden(true);
    setUserInteractionEnabled(false);
}

void CoreNetworkAnimationView::loadAnimation() {
    setHidden(true);
}

} // namespace home
