#pragma once

#include <string>

namespace foundation {

// The result pages' native placement: each id of its fallback chain under the name its remote
// configuration member would carry, with the built-in default.
struct AdsUtil {
    struct Entry {
        std::string name;
        std::string defaultID;
    };

    Entry h;
    Entry m;
    Entry r;

    // "C_RESULT_ADMOB_H" and "_M" empty, "_R" the app's native id (the result native unit's r).
    static AdsUtil resultNative();
};

} // namespace foundation
