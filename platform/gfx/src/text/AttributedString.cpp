/*
 * Keeps UTF-8 text beside a list of attribute runs, each a byte range, laid end to end in text
 * order. Appending adds runs at the end and merges equal neighbours; restyling a range first
 * splits runs at its borders, so that whole runs can be changed.
 */
#include <gfx/AttributedString.h>

#include <algorithm>

namespace gfx {

namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

AttributedString::AttributedString(std::string text, TextAttributes attributes) : m_text(std::move(text)) {
    if (!m_text.empty())
        m_runs.push_back({0, m_text.size(), std::move(attributes)});
}

void AttributedString::append(std::string_view text, const TextAttributes& attributes) {
    if (text.empty())
        return;
    // The run's start is the text's old length, so it is recorded before the text grows.
    m_runs.push_back({m_text.size(), text.size(), attributes});
    m_text.append(text);
    mergeRuns();
}

void AttributedString::append(const AttributedString& other) {
    const std::size_t offset = m_text.size();
    m_text += other.m_text;
    for (Run run : other.m_runs) {
        run.start += offset;
        m_runs.push_back(std::move(run));
    }
    mergeRuns();
}

// Widens the range to whole characters: in "aéb", where é is bytes 1 and 2, start 2 with length 1
// gives {1, 3}. Capping the length first keeps a huge one from wrapping the sum for a start inside
// the text.
std::pair<std::size_t, std::size_t> AttributedString::splitRange(std::size_t start, std::size_t length) {
    auto boundary = [&](std::size_t i) {
        i = std::min(i, m_text.size());
        while (i > 0 && i < m_text.size() && isContinuationByte(m_text[i]))
            --i;
        return i;
    };
    const std::size_t begin = boundary(start);
    std::size_t end = std::min(m_text.size(), start + std::min(length, m_text.size()));
    // Widen the end forward so that a partly covered character is covered whole.
    while (end < m_text.size() && end > begin && isContinuationByte(m_text[end]))
        ++end;
    splitAt(begin);
    splitAt(end);
    return {begin, end};
}

// Splitting {0, 5} at 2 leaves {0, 2} and {2, 3}; an index already on a border changes nothing.
// The insertion may move the runs and leave `run` dangling, hence the immediate return.
void AttributedString::splitAt(std::size_t index) {
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        Run& run = m_runs[i];
        if (index > run.start && index < run.start + run.length) {
            Run tail{index, run.start + run.length - index, run.attributes};
            run.length = index - run.start;
            m_runs.insert(m_runs.begin() + std::ptrdiff_t(i) + 1, std::move(tail));
            return;
        }
    }
}

void AttributedString::setAttributes(std::size_t start, std::size_t length,
                                     const TextAttributes& attributes) {
    modifyAttributes(start, length, [&](TextAttributes& a) { a = attributes; });
}

// Only lengths are added up, which is right because neighbours in the list also touch in the text:
// {0, 3} and {3, 2} become {0, 5}.
void AttributedString::mergeRuns() {
    std::vector<Run> merged;
    for (Run& run : m_runs) {
        if (run.length == 0)
            continue;
        if (!merged.empty() && merged.back().attributes == run.attributes)
            merged.back().length += run.length;
        else
            merged.push_back(std::move(run));
    }
    m_runs = std::move(merged);
}

TextAttributes AttributedString::attributesAt(std::size_t index) const {
    for (const Run& run : m_runs)
        if (index >= run.start && index < run.start + run.length)
            return run.attributes;
    // An index at or past the end takes the last run's attributes, and empty text the defaults.
    return m_runs.empty() ? TextAttributes{} : m_runs.back().attributes;
}

} // namespace gfx
