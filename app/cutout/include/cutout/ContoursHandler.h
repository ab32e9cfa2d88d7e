#pragma once

#include <cutout/TSLContoursHandler.h>

namespace cutout {

// The handler the app creates.
class ContoursHandler : public TSLContoursHandler {
public:
    using TSLContoursHandler::TSLContoursHandler;
};

} // namespace cutout
