/*
 * Sums core() and codec(), 1 + 2, so text() gives 3.
 */
#include "Text.h"
#include "Codec.h"
#include "Core.h"

int text() {
    return core() + codec();
}
