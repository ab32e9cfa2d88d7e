#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace orlin {

// A float tensor with its own memory. Dimensions are listed in the tensor's own order: a four-dimensional
// Caffe tensor is N, C, H, W (channel planes), a Tensorflow one N, H, W, C (interleaved).
class Tensor {
public:
    enum class DimensionType { Caffe, Tensorflow };

    Tensor(std::vector<int> shape, DimensionType type);

    // A host tensor shaped like `like`, in the given order, zero-filled.
    static std::unique_ptr<Tensor> createHostLike(const Tensor& like, DimensionType type);

    const std::vector<int>& shape() const { return m_shape; }
    DimensionType dimensionType() const { return m_type; }
    size_t elementSize() const { return m_data.size(); }

    std::span<float> host() { return m_data; }
    std::span<const float> host() const { return m_data; }

    // Copy between tensors of the same logical shape, converting the order. False, copying nothing,
    // when the shapes do not match.
    bool copyFromHostTensor(const Tensor& host);
    bool copyToHostTensor(Tensor& host) const;

private:
    // Dimensions as N, C, H, W whatever the order (only meaningful for four dimensions).
    std::vector<int> logicalShape() const;

    std::vector<int> m_shape;
    DimensionType m_type;
    std::vector<float> m_data;
};

} // namespace orlin
