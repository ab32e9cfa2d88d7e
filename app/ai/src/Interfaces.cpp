#include <ai/Interfaces.h>

namespace ai {

void registerInterfaces() {
    // The AI screens register their builders here as they arrive.
}

} // namespace ai
