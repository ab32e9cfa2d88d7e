/*
 * Keeps the program's one FeatureScreens, built on the first shared() call.
 */
#include <home/FeatureScreens.h>

namespace home {

FeatureScreens& FeatureScreens::shared() {
    static FeatureScreens screens;
    return screens;
}

} // namespace home
