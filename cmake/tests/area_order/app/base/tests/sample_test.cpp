/*
 * Exits with 0 when base() returns 1, otherwise with 1.
 */
#include <base/Base.h>

int main() {
    return base() == 1 ? 0 : 1;
}
