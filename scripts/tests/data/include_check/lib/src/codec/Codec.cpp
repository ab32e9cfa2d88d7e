/*
 * Adds 1 to what core() returns, so codec() gives 2.
 */
#include "Codec.h"
#include "Core.h"

int codec() {
    return core() + 1;
}
