/*
 * Passes the header button's tap on to `showMore`, if one is set.
 */
#include <home/HomeTemplateSectionHeader.h>

namespace home {

void HomeTemplateSectionHeader::buttonClick() {
    if (showMore)
        showMore();
}

} // namespace home
