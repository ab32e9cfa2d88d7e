/*
 * Takes the current time from the main run loop's clock instead of asking the system directly.
 */
#include <core/Date.h>

#include <core/Clock.h>
#include <core/RunLoop.h>

namespace core {

Date Date::now() {
    return Date(RunLoop::main().clock()->wallTime());
}

} // namespace core
