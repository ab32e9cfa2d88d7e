#pragma once

#include <foundation/ObjectAssociation.h>

#include <string>

namespace foundation {

// The app-wide name of a picture (its category and position, say), set where a picture is chosen and read
// where it is saved.
ObjectAssociation<std::string>& imageNameAssociation();

} // namespace foundation
