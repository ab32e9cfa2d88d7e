#pragma once

#include <gfx/TextAttributes.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gfx {

// UTF-8 text with attributes over ranges. Indices and lengths are byte offsets into the text;
// runs always cover the whole text without gaps and never split a character.
class AttributedString {
public:
    struct Run {
        std::size_t start{0};
        std::size_t length{0};
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {});

    const std::string& string() const { return m_text; }
    std::size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    const std::vector<Run>& runs() const { return m_runs; }

    void append(std::string_view text, const TextAttributes& attributes);
    void append(const AttributedString& other);
    // Replaces the attributes of a range (clamped to the text, widened to whole characters).
    void setAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes);
    // Applies `change` to the attributes of every run in a range.
    template <typename Change> void modifyAttributes(std::size_t start, std::size_t length, Change change) {
        const auto [begin, end] = splitRange(start, length);
        for (Run& run : m_runs)
            if (run.start >= begin && run.start + run.length <= end)
                change(run.attributes);
        mergeRuns();
    }
    // Attributes at a byte index (those of the last run past the end; defaults when empty).
    TextAttributes attributesAt(std::size_t index) const;

    bool operator==(const AttributedString&) const = default;

private:
    // Splits runs at both ends of the range (clamped, widened to whole characters); returns them.
    std::pair<std::size_t, std::size_t> splitRange(std::size_t start, std::size_t length);
    void splitAt(std::size_t index);
    void mergeRuns();

    std::string m_text;
    std::vector<Run> m_runs;
};

} // namespace gfx
