/*
 * Supplies the constant 1 from which codec() and text() build their results.
 */
#include "Core.h"

#include <zlib.h>

int core() {
    return 1;
}
