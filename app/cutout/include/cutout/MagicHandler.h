#pragma once

#include <cutout/TSLMagicHandler.h>

namespace cutout {

// The handler the app creates.
class MagicHandler : public TSLMagicHandler {
public:
    using TSLMagicHandler::TSLMagicHandler;
};

} // namespace cutout
