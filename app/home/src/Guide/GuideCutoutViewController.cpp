/*
 * Supplies the cutout page's interface name, text keys and two pictures; the behaviour is all in
 * GuideDemoViewController.
 */
#include <home/Guide/GuideCutoutViewController.h>

namespace home {

GuideCutoutViewController::GuideCutoutViewController()
    : GuideDemoViewController("GuideCutoutViewController",
                              {"remove_background", "splash_guid_desc2", "remove_background",
                               "photo_browse_next", "guide_cutout_off", "guide_cutout_on"}) {}

} // namespace home
