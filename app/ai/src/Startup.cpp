#include <ai/CartoonPicker.h>
#include <ai/Startup.h>

namespace ai {

void registerStartup() {
    CartoonPicker::installHooks();
}

} // namespace ai
