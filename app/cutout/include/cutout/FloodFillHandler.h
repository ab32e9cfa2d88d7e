#pragma once

#include <cutout/TSLFloodFillHandler.h>

namespace cutout {

// The handler the app creates.
class FloodFillHandler : public TSLFloodFillHandler {
public:
    using TSLFloodFillHandler::TSLFloodFillHandler;
};

} // namespace cutout
