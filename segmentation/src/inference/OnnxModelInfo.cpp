#include "OnnxModelInfo.h"

#include <algorithm>
#include <set>

namespace orlin {

namespace {

enum WireType : uint32_t { Varint = 0, Fixed64 = 1, LengthDelimited = 2, Fixed32 = 5 };

// Protocol buffer wire-format reader over untrusted bytes: every read is bounds-checked and a failure
// makes the whole parse fail.
class WireReader {
public:
    explicit WireReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_position == m_bytes.size(); }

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

    bool readTag(uint32_t& field, uint32_t& wire) {
        uint64_t tag = 0;
        if (!readVarint(tag) || (tag >> 3) == 0 || (tag >> 3) > UINT32_MAX)
            return false;
        field = static_cast<uint32_t>(tag >> 3);
        wire = static_cast<uint32_t>(tag & 7);
        return true;
    }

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
    size_t m_position = 0;
};

std::string toString(std::span<const uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// TensorShapeProto.Dimension: dim_value = 1 (int64), dim_param = 2 (string).
bool parseDimension(std::span<const uint8_t> bytes, int64_t& dim) {
    WireReader reader(bytes);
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
    return !info.name.empty();
}

// Reads the string field `wanted` of a small message (TensorProto.name = 8, entry key = 1, value = 2).
bool readStringField(std::span<const uint8_t> bytes, uint32_t wanted, std::string& out) {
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

// GraphProto: initializer = 5, input = 11, output = 12.
bool parseGraph(std::span<const uint8_t> bytes, OnnxModelInfo& info) {
    WireReader reader(bytes);
    std::set<std::string> initializers;
    std::vector<OnnxModelInfo::TensorInfo> inputs;
    while (!reader.atEnd()) {
        uint32_t field = 0, wire = 0;
        if (!reader.readTag(field, wire))
            return false;
        std::span<const uint8_t> value;
        if (wire == LengthDelimited && (field == 5 || field == 11 || field == 12)) {
            if (!reader.readBytes(value))
                return false;
            if (field == 5) {
                std::string name;
                if (!readStringField(value, 8, name))
                    return false;
                initializers.insert(name);
            } else {
                OnnxModelInfo::TensorInfo tensor;
                if (!parseValueInfo(value, tensor))
                    return false;
                (field == 11 ? inputs : info.outputs).push_back(std::move(tensor));
            }
        } else if (!reader.skip(wire)) {
            return false;
        }
    }
    // Older exporters list weights among the inputs as well.
    for (auto& input : inputs) {
        if (!initializers.contains(input.name))
            info.inputs.push_back(std::move(input));
    }
    return true;
}

} // namespace

std::optional<OnnxModelInfo> OnnxModelInfo::parse(std::span<const uint8_t> model) {
    OnnxModelInfo info;
    WireReader reader(model);
    bool sawGraph = false;
    // ModelProto: graph = 7, metadata_props = 14.
    while (!reader.atEnd()) {
        uint32_t field = 0, wire = 0;
        if (!reader.readTag(field, wire))
            return std::nullopt;
        std::span<const uint8_t> value;
        if (field == 7 && wire == LengthDelimited) {
            if (!reader.readBytes(value) || sawGraph || !parseGraph(value, info))
                return std::nullopt;
            sawGraph = true;
        } else if (field == 14 && wire == LengthDelimited) {
            std::string key, text;
            if (!reader.readBytes(value) || !readStringField(value, 1, key) ||
                !readStringField(value, 2, text))
                return std::nullopt;
            info.metadata[key] = text;
        } else if (!reader.skip(wire)) {
            return std::nullopt;
        }
    }
    if (!sawGraph || info.inputs.empty() || info.outputs.empty())
        return std::nullopt;
    return info;
}

} // namespace orlin
