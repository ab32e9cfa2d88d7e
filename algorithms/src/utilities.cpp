#include <tesselo/utilities.h>

#include <unistd.h>

namespace TESSELO {

const char* get_version() {
    return "v1.6.5";
}

int32_t get_cpu_core_num() {
    return static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN));
}

} // namespace TESSELO
