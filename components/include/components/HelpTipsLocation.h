#pragma once

// Where a tip's arrow sits relative to its text.
enum class HelpTipsLocation {
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    // Chosen from the signs of the arrow's offset when the tip is made ("auto"; a C++ keyword).
    automatic,
};
