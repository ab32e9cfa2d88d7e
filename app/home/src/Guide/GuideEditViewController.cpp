/*
 * Supplies the background-change page's content; its next button reads "start", where the cutout
 * page's uses "photo_browse_next".
 */
#include <home/Guide/GuideEditViewController.h>

namespace home {

GuideEditViewController::GuideEditViewController()
    : GuideDemoViewController("GuideEditViewController",
                              {"change_background", "splash_guid_desc3", "change_background", "start",
                               "guide_edit_off", "guide_edit_on"}) {}

} // namespace home
