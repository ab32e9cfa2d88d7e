#pragma once

// The entry of a module of the worker's kinds (corvane_worker_kinds in sandbox/CMakeLists.txt writes the one
// source of each module that uses it): the worker looks it up by name once it loaded the module, before it
// enters its sandbox, and takes the module's handlers from it.

#include "KindHandler.h"

#include <cstddef>
#include <iterator>

namespace sandbox::worker {

// The entry's name, and its type: it points `handlers` at the module's handlers and says how many there are.
inline constexpr const char* kKindModuleEntry = "corvane_worker_kinds";
using KindModuleEntry = std::size_t (*)(KindHandler* const** handlers);

} // namespace sandbox::worker

#define CORVANE_WORKER_KINDS(...)                                                                            \
    extern "C" __attribute__((visibility("default"))) std::size_t corvane_worker_kinds(                      \
        sandbox::worker::KindHandler* const** handlers) {                                                    \
        static sandbox::worker::KindHandler* const held[] = {__VA_ARGS__};                                   \
        *handlers = held;                                                                                    \
        return std::size(held);                                                                              \
    }
