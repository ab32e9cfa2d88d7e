#pragma once

namespace foundation {

// The ad module's test mode: while on, every unit requests its `test` id and no fallback step is taken.
// Off until GADManager::start() sets it. Main thread only.
bool isTest();
void setIsTest(bool isTest);

} // namespace foundation
