#pragma once

#include <ui/Forward.h>

#include <gfx/Forward.h>

#include <memory>

// The view's layer tree rendered into an image of its bounds (at its window's scale, else 1).
std::shared_ptr<gfx::Image> asImage(ui::View& view);
