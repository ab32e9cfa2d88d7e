/*
 * Checks that stepping through UTF-8 text by character finds the same boundaries in both
 * directions and agrees with the character count. Boundaries are byte offsets and include 0 and
 * the end of the text.
 */
#include <ui/TextCharacters.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The boundaries found by stepping forward, and by stepping back from the end.
std::vector<std::size_t> forward(std::string_view text) {
    // Each step must return an offset beyond i, or the loop would not end; empty text leaves just
    // 0.
    std::vector<std::size_t> stops{0};
    for (std::size_t i = 0; i < text.size();)
        stops.push_back(i = ui::nextCharacterBoundary(text, i));
    return stops;
}

std::vector<std::size_t> backward(std::string_view text) {
    std::vector<std::size_t> stops{text.size()};
    // Inserting at the front keeps the stops ascending, so one expected list serves both
    // directions.
    for (std::size_t i = text.size(); i > 0;)
        stops.insert(stops.begin(), i = ui::previousCharacterBoundary(text, i));
    return stops;
}

TEST(TextCharactersTest, CountsWhatTheCaretStepsOver) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        std::vector<std::size_t> boundaries;
    };
    // The last text is split after \xFF because b is a hex digit and would be read as part of the
    // escape.
    const std::vector<Case> cases{
        {"empty", "", 0, {0}},
        {"ascii", "ab,c", 4, {0, 1, 2, 3, 4}},
        {"precomposed e acute and a thumb with a skin tone",
         "\xC3\xA9\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
         2,
         {0, 2, 10}},
        {"e with a combining acute", "e\xCC\x81x", 2, {0, 3, 4}},
        {"a flag pair", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA!", 2, {0, 8, 9}},
        {"a malformed byte counts once",
         "a\xFF"
         "b",
         3,
         {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::characterCount(c.text), c.count);
        EXPECT_EQ(forward(c.text), c.boundaries);
        EXPECT_EQ(backward(c.text), c.boundaries);
    }
}

} // namespace
