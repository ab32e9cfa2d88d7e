#pragma once

#include <foundation/ContentEvent.h>

namespace foundation {

// The new-user funnel: "Open" at the end of every launch, "Save" from the editor. Each step is sent
// once, and only while the user is new.
using NewUser = ContentEvent<"NewUser">;

} // namespace foundation
