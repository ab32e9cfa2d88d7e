/*
 * Exits with 0 only while top() is one above base().
 */
#include <top/Top.h>

#include "base/Base.h"

int main() {
    return top() == base() + 1 ? 0 : 1;
}
