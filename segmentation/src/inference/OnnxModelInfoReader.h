#pragma once

#include "OnnxModelInfo.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace orlin {

// Reads a model's description (OnnxModelInfo) from its bytes as they stream past, in pieces of any size,
// without holding them: the weights, nearly all of a model, are counted off, and only the small messages
// the description comes from (the graph's inputs and outputs, the weights' names, the metadata entries)
// are kept while they are read. Every length is checked against the message around it, so bytes that are
// no model fail the read instead of being read past.
class OnnxModelInfoReader {
public:
    // Reads the next piece. False once the bytes so far cannot begin a model; later pieces are then ignored.
    bool feed(std::span<const uint8_t> bytes);
    // The description once every byte has been fed; none when they were not one whole, well-formed model
    // with a graph, an input and an output (the same bytes OnnxModelInfo::parse refuses).
    std::optional<OnnxModelInfo> finish();

    // The longest of the small messages kept while read; a longer one fails the read.
    static constexpr uint64_t kLongestKeptMessage = uint64_t{16} << 20;

private:
    enum class Scope { Model, Graph, Initializer };
    enum class Step { Tag, Length, Varint, Skip, Keep };
    struct Frame {
        Scope scope;
        uint64_t end; // stream offset just past the message
    };

    bool fail();
    void varintRead(uint64_t value);
    void tagRead(uint64_t tag);
    void lengthRead(uint64_t length);
    void skip(uint64_t count);
    void kept();
    void fieldDone();

    std::vector<Frame> m_frames{{Scope::Model, UINT64_MAX}};
    Step m_step = Step::Tag;
    uint64_t m_position = 0;
    uint64_t m_varint = 0;
    int m_varintBytes = 0;
    uint32_t m_field = 0;
    uint64_t m_pending = 0; // bytes left to skip or keep
    std::string m_kept;
    bool m_failed = false;
    bool m_sawGraph = false;

    std::string m_initializerName;
    std::set<std::string> m_initializers;
    std::vector<OnnxModelInfo::TensorInfo> m_inputs;
    OnnxModelInfo m_info;
};

} // namespace orlin
