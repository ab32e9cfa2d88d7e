#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orlin {

// What a session needs to know of an ONNX model before running it: the graph's inputs and outputs with
// their declared shapes, and the model's metadata. Read straight from the protobuf wire format.
struct OnnxModelInfo {
    struct TensorInfo {
        std::string name;
        int32_t elementType = 0;   // ONNX TensorProto.DataType (1 = float)
        std::vector<int64_t> dims; // -1 for a symbolic or missing dimension
    };

    std::vector<TensorInfo> inputs; // graph inputs that are not initializers, in graph order
    std::vector<TensorInfo> outputs;
    std::map<std::string, std::string> metadata;

    // Null when the bytes are not a well-formed model with a graph, an input and an output.
    static std::optional<OnnxModelInfo> parse(std::span<const uint8_t> model);

    static constexpr int32_t kFloat = 1;
};

} // namespace orlin
