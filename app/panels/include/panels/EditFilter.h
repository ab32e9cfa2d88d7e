#pragma once

#include <core/URL.h>

#include <optional>
#include <string>

namespace panels {

// The colour filter of one layer: an effect (a named fragment function) or a package's colour lookup
// table, at a strength from 0 to 1. Absent on a layer means no filter.
struct EditFilter {
    // The list entry's package id (the template's filter id for a filter taken from a template).
    std::string id;
    // English title of the entry; none for a filter taken from a template.
    std::optional<std::string> title;
    double filterIntensity{0};
    std::optional<std::string> filterName;
    // File URL of the decrypted lookup table image.
    std::optional<core::URL> filterTableURL;

    bool operator==(const EditFilter&) const = default;
};

} // namespace panels
