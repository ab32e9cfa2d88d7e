/*
 * Turns a view into an image by taking its snapshot.
 */
#include <components/ViewImage.h>

#include <ui/View.h>

#include <gfx/Image.h>

std::shared_ptr<gfx::Image> asImage(ui::View& view) {
    return view.snapshot();
}
