/*
 * Edits attributed UTF-8 text together with its selection, both measured in bytes. Ranges from
 * outside pass through clamped, so edits and selections fall on whole characters; setText and
 * replace leave an empty selection after the new text.
 */
#include "TextBuffer.h"

#include "Utf8.h"

#include <algorithm>

namespace ui {

void TextBuffer::setText(gfx::AttributedString text) {
    m_text = std::move(text);
    m_selection = {m_text.length(), 0};
}

TextRange TextBuffer::clamped(TextRange range) const {
    const std::string& s = m_text.string();
    std::size_t start = utf8::snap(s, std::min(range.location, s.size()));
    // The length is capped before it is added, so a huge length meaning "to the end" doesn't wrap
    // the sum.
    std::size_t end = std::min(s.size(), range.location + std::min(range.length, s.size()));
    // An end inside a character moves past it: in a text of one two-byte character, {0, 1} becomes
    // {0, 2}.
    if (end > start && end < s.size() && utf8::isContinuation(s[end]))
        end = utf8::next(s, end);
    return {start, std::max(end, start) - start};
}

void TextBuffer::setSelection(TextRange range) {
    m_selection = clamped(range);
}

void TextBuffer::replace(TextRange range, std::string_view replacement,
                         const gfx::TextAttributes& attributes) {
    range = clamped(range);
    gfx::AttributedString result;
    // A run around the range is split: for a run of 0 to 10 and a range of 3 to 5, this loop keeps
    // 0 to 3 and the later one 5 to 10.
    for (const auto& run : m_text.runs()) {
        std::size_t runEnd = run.start + run.length;
        if (run.start < range.location) {
            std::size_t end = std::min(runEnd, range.location);
            result.append(std::string_view(m_text.string()).substr(run.start, end - run.start),
                          run.attributes);
        }
    }
    result.append(replacement, attributes);
    for (const auto& run : m_text.runs()) {
        std::size_t runEnd = run.start + run.length;
        if (runEnd > range.end()) {
            std::size_t start = std::max(run.start, range.end());
            result.append(std::string_view(m_text.string()).substr(start, runEnd - start), run.attributes);
        }
    }
    m_text = std::move(result);
    m_selection = {range.location + replacement.size(), 0};
}

TextRange TextBuffer::rangeForDeleteBackward() const {
    if (!m_selection.empty())
        return m_selection;
    std::size_t start = utf8::previousCharacter(m_text.string(), m_selection.location);
    return {start, m_selection.location - start};
}

void TextBuffer::moveLeft() {
    if (!m_selection.empty())
        m_selection = {m_selection.location, 0};
    else
        m_selection = {utf8::previousCharacter(m_text.string(), m_selection.location), 0};
}

void TextBuffer::moveRight() {
    if (!m_selection.empty())
        m_selection = {m_selection.end(), 0};
    else
        m_selection = {utf8::nextCharacter(m_text.string(), m_selection.location), 0};
}

} // namespace ui
