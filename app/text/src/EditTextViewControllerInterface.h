/*
 * Declares the builder Interfaces.cpp registers under the name "EditTextViewController".
 */
#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace text {

std::vector<std::shared_ptr<ui::Object>> editTextViewControllerInterface(ui::Object* owner);

} // namespace text
