/*
 * Parses a whole in-memory model in one feed; finish() also reports feed failures.
 */
#include "OnnxModelInfo.h"

#include "OnnxModelInfoReader.h"

namespace orlin {

std::optional<OnnxModelInfo> OnnxModelInfo::parse(std::span<const uint8_t> model) {
    OnnxModelInfoReader reader;
    reader.feed(model);
    return reader.finish();
}

} // namespace orlin
