/*
 * Holds one process-wide test mode flag, false until setIsTest changes it.
 */
#include <foundation/ads/AdTestMode.h>

namespace foundation {

namespace {

bool s_isTest = false;

} // namespace

bool isTest() {
    return s_isTest;
}

void setIsTest(bool isTest) {
    s_isTest = isTest;
}

} // namespace foundation
