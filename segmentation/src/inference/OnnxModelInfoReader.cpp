/*
 * Extracts a model's graph inputs, outputs and metadata from protobuf bytes that arrive in pieces
 * of any size. feed() runs a state machine: a tag picks the next step, and a length decides
 * whether to descend into a message, gather its bytes or skip them. A stack of frames holds where
 * each open message ends, and reads are checked against the innermost one. Gathered messages are
 * parsed whole with WireReader, while weight data is passed over. finish() comes after the last
 * piece and gives the result.
 */
#include "OnnxModelInfoReader.h"

#include <algorithm>

namespace orlin {

namespace {

enum WireType : uint32_t { Varint = 0, Fixed64 = 1, LengthDelimited = 2, Fixed32 = 5 };

// Protocol buffer wire-format reader over untrusted bytes: every read is bounds-checked and a failure
// makes the whole parse fail.
class WireReader {
public:
    explicit WireReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_position == m_bytes.size(); }

    // Gathers seven bits per byte, lowest group first, until a byte without the top bit: 0xAC 0x02
    // gives 44 + (2 << 7) = 300. Running out of bytes fails, and so does a tenth byte that still
    // asks for more.
    bool readVarint(uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_position >= m_bytes.size())
                return false;
            uint8_t byte = m_bytes[m_position++];
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    }

    // Splits one varint into field number and wire type: 0x3A (58) is field 7, wire type 2. Field
    // 0 and numbers beyond 32 bits are refused.
    bool readTag(uint32_t& field, uint32_t& wire) {
        uint64_t tag = 0;
        if (!readVarint(tag) || (tag >> 3) == 0 || (tag >> 3) > UINT32_MAX)
            return false;
        field = static_cast<uint32_t>(tag >> 3);
        wire = static_cast<uint32_t>(tag & 7);
        return true;
    }

    // Gives a view into the source bytes, not a copy, so it must not outlive them. The length is
    // compared as 64 bits before it is narrowed to size_t.
    bool readBytes(std::span<const uint8_t>& out) {
        uint64_t length = 0;
        if (!readVarint(length) || length > m_bytes.size() - m_position)
            return false;
        out = m_bytes.subspan(m_position, static_cast<size_t>(length));
        m_position += static_cast<size_t>(length);
        return true;
    }

    bool skip(uint32_t wire) {
        uint64_t ignored = 0;
        std::span<const uint8_t> bytes;
        switch (wire) {
        case Varint:
            return readVarint(ignored);
        case LengthDelimited:
            return readBytes(bytes);
        case Fixed64:
            return advance(8);
        case Fixed32:
            return advance(4);
        // Group markers (3 and 4) and unassigned types carry no length to step over, so the parse
        // ends here.
        default:
            return false;
        }
    }

private:
    bool advance(size_t count) {
        if (count > m_bytes.size() - m_position)
            return false;
        m_position += count;
        return true;
    }

    std::span<const uint8_t> m_bytes;
    // Never passes m_bytes.size(), so the "bytes left" subtractions above cannot wrap.
    size_t m_position = 0;
};

std::string toString(std::span<const uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// TensorShapeProto.Dimension: dim_value = 1 (int64), dim_param = 2 (string).
bool parseDimension(std::span<const uint8_t> bytes, int64_t& dim) {
    WireReader reader(bytes);
    // Stays -1 unless a dim_value turns up: the bytes 08 03 give 3, while a dim_param is skipped.
    dim = -1;
    while (!reader.atEnd()) {
        uint32_t field = 0, wire = 0;
        if (!reader.readTag(field, wire))
            return false;
        if (field == 1 && wire == Varint) {
            uint64_t value = 0;
            if (!reader.readVarint(value))
                return false;
            dim = static_cast<int64_t>(value);
        } else if (!reader.skip(wire)) {
            return false;
        }
    }
    return true;
}

// TypeProto.tensor_type = 1 → Tensor: elem_type = 1, shape = 2 → TensorShapeProto: dim = 1.
bool parseTensorType(std::span<const uint8_t> bytes, OnnxModelInfo::TensorInfo& info) {
    WireReader reader(bytes);
    while (!reader.atEnd()) {
        uint32_t field = 0, wire = 0;
        if (!reader.readTag(field, wire))
            return false;
        if (field == 1 && wire == Varint) {
            uint64_t value = 0;
            if (!reader.readVarint(value))
                return false;
            info.elementType = static_cast<int32_t>(value);
        } else if (field == 2 && wire == LengthDelimited) {
            std::span<const uint8_t> shape;
            if (!reader.readBytes(shape))
                return false;
            WireReader shapeReader(shape);
            while (!shapeReader.atEnd()) {
                uint32_t shapeField = 0, shapeWire = 0;
                if (!shapeReader.readTag(shapeField, shapeWire))
                    return false;
                if (shapeField == 1 && shapeWire == LengthDelimited) {
                    std::span<const uint8_t> dimension;
                    int64_t dim = -1;
                    if (!shapeReader.readBytes(dimension) || !parseDimension(dimension, dim))
                        return false;
                    // Unknown dimensions are pushed too, as -1, so the rank and the positions of
                    // the others stay right.
                    info.dims.push_back(dim);
                } else if (!shapeReader.skip(shapeWire)) {
                    return false;
                }
            }
        } else if (!reader.skip(wire)) {
            return false;
        }
    }
    return true;
}

// ValueInfoProto: name = 1, type = 2 → TypeProto: tensor_type = 1.
bool parseValueInfo(std::span<const uint8_t> bytes, OnnxModelInfo::TensorInfo& info) {
    WireReader reader(bytes);
    while (!reader.atEnd()) {
        uint32_t field = 0, wire = 0;
        std::span<const uint8_t> value;
        if (!reader.readTag(field, wire))
            return false;
        if (field == 1 && wire == LengthDelimited) {
            if (!reader.readBytes(value))
                return false;
            info.name = toString(value);
        } else if (field == 2 && wire == LengthDelimited) {
            if (!reader.readBytes(value))
                return false;
            // A type that is not a tensor is skipped, which leaves elementType 0 and dims empty.
            WireReader typeReader(value);
            while (!typeReader.atEnd()) {
                uint32_t typeField = 0, typeWire = 0;
                std::span<const uint8_t> tensorType;
                if (!typeReader.readTag(typeField, typeWire))
                    return false;
                if (typeField == 1 && typeWire == LengthDelimited) {
                    if (!typeReader.readBytes(tensorType) || !parseTensorType(tensorType, info))
                        return false;
                } else if (!typeReader.skip(typeWire)) {
                    return false;
                }
            }
        } else if (!reader.skip(wire)) {
            return false;
        }
    }
    // A nameless value fails the parse: finish() tells inputs from weights by name.
    return !info.name.empty();
}

// Reads the string field `wanted` of a small message (TensorProto.name = 8, entry key = 1, value = 2).
bool readStringField(std::span<const uint8_t> bytes, uint32_t wanted, std::string& out) {
    // A missing field is no failure and leaves `out` as it was; of repeated ones the last wins.
    WireReader reader(bytes);
    while (!reader.atEnd()) {
        uint32_t field = 0, wire = 0;
        if (!reader.readTag(field, wire))
            return false;
        if (field == wanted && wire == LengthDelimited) {
            std::span<const uint8_t> value;
            if (!reader.readBytes(value))
                return false;
            out = toString(value);
        } else if (!reader.skip(wire)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Carries on where the previous piece stopped, even in the middle of a varint, because the step,
// the pending count and the partial varint are members. Once it has returned false, later calls do
// too.
bool OnnxModelInfoReader::feed(std::span<const uint8_t> bytes) {
    size_t at = 0;
    while (!m_failed && at < bytes.size()) {
        if (m_step == Step::Skip || m_step == Step::Keep) {
            // Takes what this piece has of the field: with 100 bytes pending and 30 here, 70 are
            // left for the next call.
            const size_t count = static_cast<size_t>(std::min<uint64_t>(m_pending, bytes.size() - at));
            if (m_step == Step::Keep)
                m_kept.append(reinterpret_cast<const char*>(bytes.data() + at), count);
            at += count;
            m_position += count;
            m_pending -= count;
            if (m_pending == 0) {
                if (m_step == Step::Keep)
                    kept();
                // If kept() failed, this does nothing and the loop ends on m_failed.
                fieldDone();
            }
            continue;
        }
        // A tag, a length or a value: one varint, which must end inside its message.
        if (m_position >= m_frames.back().end)
            return fail();
        const uint8_t byte = bytes[at++];
        ++m_position;
        // Same decoding as WireReader::readVarint(), but one byte at a time so that it can pause
        // between pieces.
        m_varint |= static_cast<uint64_t>(byte & 0x7f) << (7 * m_varintBytes);
        ++m_varintBytes;
        if ((byte & 0x80) != 0) {
            // The tenth byte is shifted by 63; one more would be shifted by 70, beyond the 64-bit
            // value.
            if (m_varintBytes == 10)
                return fail();
            continue;
        }
        const uint64_t value = m_varint;
        m_varint = 0;
        m_varintBytes = 0;
        varintRead(value);
    }
    return !m_failed;
}

// Accepts only a stream that stopped between two top-level fields: just the root frame open, no
// field or varint half read, and a graph seen.
std::optional<OnnxModelInfo> OnnxModelInfoReader::finish() {
    if (m_failed || m_frames.size() != 1 || m_step != Step::Tag || m_varintBytes != 0 || !m_sawGraph)
        return std::nullopt;
    // Weights are filtered out only now, since an initializer may come later in the stream than
    // the input of the same name.
    OnnxModelInfo info = m_info;
    // Older exporters list weights among the inputs as well.
    for (const auto& input : m_inputs) {
        if (!m_initializers.contains(input.name))
            info.inputs.push_back(input);
    }
    if (info.inputs.empty() || info.outputs.empty())
        return std::nullopt;
    return info;
}

// Returns false so that feed() can return it directly. The flag is what stops the parse, as the
// void steps below have no result to pass on.
bool OnnxModelInfoReader::fail() {
    m_failed = true;
    m_kept.clear();
    return false;
}

void OnnxModelInfoReader::varintRead(uint64_t value) {
    switch (m_step) {
    case Step::Tag:
        tagRead(value);
        break;
    case Step::Length:
        lengthRead(value);
        break;
    default: // a varint field's value, not needed
        fieldDone();
        break;
    }
}

void OnnxModelInfoReader::tagRead(uint64_t tag) {
    if ((tag >> 3) == 0 || (tag >> 3) > UINT32_MAX) {
        fail();
        return;
    }
    // Remembered for lengthRead() and kept(), which run once the length, or the whole field, has
    // arrived.
    m_field = static_cast<uint32_t>(tag >> 3);
    switch (tag & 7) {
    case Varint:
        m_step = Step::Varint;
        break;
    case LengthDelimited:
        m_step = Step::Length;
        break;
    case Fixed64:
        skip(8);
        break;
    case Fixed32:
        skip(4);
        break;
    default:
        fail();
        break;
    }
}

void OnnxModelInfoReader::lengthRead(uint64_t length) {
    // m_position is already past the length varint, so the difference is the room left in the
    // enclosing message. Subtracting avoids the overflow that m_position + length could have with
    // a huge length.
    if (length > m_frames.back().end - m_position) {
        fail();
        return;
    }
    const Scope scope = m_frames.back().scope;
    // ModelProto: graph = 7, metadata_props = 14; GraphProto: initializer = 5, input = 11, output = 12;
    // TensorProto: name = 8.
    const bool descend = (scope == Scope::Model && m_field == 7) || (scope == Scope::Graph && m_field == 5);
    // These are small messages parsed in one go, so their bytes are gathered across pieces.
    const bool keep = (scope == Scope::Model && m_field == 14) ||
                      (scope == Scope::Graph && (m_field == 11 || m_field == 12)) ||
                      (scope == Scope::Initializer && m_field == 8);
    if (descend) {
        if (scope == Scope::Model) {
            // A second graph is refused, not merged with the first.
            if (m_sawGraph) {
                fail();
                return;
            }
            m_sawGraph = true;
        } else {
            // A weight without a name must not inherit the previous one's.
            m_initializerName.clear();
        }
        // The end is a position in the whole stream: a length of 50 read at position 200 gives a
        // frame ending at 250.
        m_frames.push_back({scope == Scope::Model ? Scope::Graph : Scope::Initializer, m_position + length});
        // Back to reading tags, now inside the new message; an empty message is closed at once.
        fieldDone();
    } else if (keep) {
        // Checked before gathering starts, so a declared length cannot make m_kept grow beyond the
        // limit.
        if (length > kLongestKeptMessage) {
            fail();
            return;
        }
        m_kept.clear();
        m_pending = length;
        m_step = Step::Keep;
        // An empty field is finished here, because no further byte may come to make feed() do it,
        // and finish() would then find the step still at Keep.
        if (length == 0) {
            kept();
            fieldDone();
        }
    } else {
        skip(length);
    }
}

void OnnxModelInfoReader::skip(uint64_t count) {
    // Fixed-size fields come here straight from tagRead(), so this is their only check against the
    // end of the message.
    if (count > m_frames.back().end - m_position) {
        fail();
        return;
    }
    m_pending = count;
    m_step = Step::Skip;
    if (count == 0)
        fieldDone();
}

// Interprets the gathered bytes by the message they sit in. It has to run before fieldDone(),
// which may pop that frame.
void OnnxModelInfoReader::kept() {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(m_kept.data()), m_kept.size());
    switch (m_frames.back().scope) {
    case Scope::Model: {
        std::string key, text;
        if (!readStringField(bytes, 1, key) || !readStringField(bytes, 2, text)) {
            fail();
            return;
        }
        // A repeated key replaces the earlier text.
        m_info.metadata[key] = text;
        break;
    }
    case Scope::Graph: {
        OnnxModelInfo::TensorInfo tensor;
        if (!parseValueInfo(bytes, tensor)) {
            fail();
            return;
        }
        (m_field == 11 ? m_inputs : m_info.outputs).push_back(std::move(tensor));
        break;
    }
    case Scope::Initializer:
        m_initializerName = m_kept;
        break;
    }
    m_kept.clear();
}

void OnnxModelInfoReader::fieldDone() {
    if (m_failed)
        return;
    m_step = Step::Tag;
    // Messages that end here are done; a weight is known by its name once its message ends.
    while (m_frames.size() > 1 && m_position == m_frames.back().end) {
        if (m_frames.back().scope == Scope::Initializer)
            m_initializers.insert(m_initializerName);
        // Several messages can end on the same byte: a last weight and its graph both ending at
        // 250 are popped one after the other. The root frame stays, as finish() expects.
        m_frames.pop_back();
    }
}

} // namespace orlin
