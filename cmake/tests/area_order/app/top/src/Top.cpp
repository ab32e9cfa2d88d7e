/*
 * Derives its result from base(), so that must be linked too.
 */
#include <top/Top.h>

#include <base/Base.h>

int top() {
    return base() + 1;
}
