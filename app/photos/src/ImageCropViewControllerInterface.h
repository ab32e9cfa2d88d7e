/*
 * Declares the function that builds the crop screen's views for its owner.
 */
#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace photos {

std::vector<std::shared_ptr<ui::Object>> imageCropViewControllerInterface(ui::Object* owner);

} // namespace photos
