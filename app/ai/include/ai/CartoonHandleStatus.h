#pragma once

namespace ai {

// What went wrong in the cartoon flow, as its failure page shows it.
enum class CartoonHandleStatus {
    networkTimeout = 0,
    networkUnavailable = 1,
    detectEmpty = 2,
};

} // namespace ai
