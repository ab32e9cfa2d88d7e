#pragma once

#include <cstdarg>
#include <string>

namespace cutout {

// The segmentation engine reports through the image library's replaceable log sink, which prints to
// standard output until it is replaced. The program routes those messages into its own log instead, at
// debug level, so its standard output stays clean while a cutout runs.
class SegmentationLog {
public:
    // Makes the app's log the image library's sink. Called once at start-up, before any segmentation
    // starts: the library reads its sink without synchronisation.
    static void install();

    // One message as the sink receives it: formatted, its trailing line breaks removed.
    static std::string format(const char* format, va_list args);
};

} // namespace cutout
