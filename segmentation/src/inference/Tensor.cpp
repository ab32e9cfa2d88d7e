/*
 * Stores a float tensor in a flat array and copies its values to and from host tensors, reordering
 * them when one side keeps channels as planes and the other interleaves them. Both copy directions
 * pass through one helper, which compares shapes in N, C, H, W order so that differently laid out
 * tensors can match. Layout matters only for four-dimensional shapes; others are copied as they
 * stand.
 */
#include "Tensor.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <stdexcept>

namespace orlin {

namespace {

// An empty shape counts as one element, and a zero dimension gives none.
size_t elementCount(const std::vector<int>& shape) {
    size_t count = 1;
    for (int dim : shape) {
        if (dim < 0)
            throw std::invalid_argument("negative tensor dimension");
        count *= static_cast<size_t>(dim);
    }
    return count;
}

// Copies between a channel-plane and an interleaved layout of the same N, C, H, W.
void transpose(std::span<const float> from, Tensor::DimensionType fromType, std::span<float> to,
               const std::vector<int>& nchw) {
    const size_t n = static_cast<size_t>(nchw[0]), c = static_cast<size_t>(nchw[1]);
    const size_t hw = static_cast<size_t>(nchw[2]) * static_cast<size_t>(nchw[3]);
    const bool fromPlanes = fromType == Tensor::DimensionType::Caffe;
    for (size_t b = 0; b < n; ++b) {
        const size_t base = b * c * hw;
        for (size_t ch = 0; ch < c; ++ch) {
            for (size_t p = 0; p < hw; ++p) {
                // With c = 3 and hw = 4, channel 1 of pixel 2 is at 1*4+2 = 6 in planes and 2*3+1
                // = 7 interleaved.
                size_t planar = base + ch * hw + p;
                size_t interleaved = base + p * c + ch;
                if (fromPlanes)
                    to[interleaved] = from[planar];
                else
                    to[planar] = from[interleaved];
            }
        }
    }
}

bool copyBetween(const Tensor& from, Tensor& to, const std::vector<int>& fromLogical,
                 const std::vector<int>& toLogical, std::span<const float> source, std::span<float> target) {
    // Refused before anything is written, so the target keeps its values.
    if (fromLogical != toLogical || source.size() != target.size())
        return false;
    if (from.shape().size() == 4 && from.dimensionType() != to.dimensionType())
        transpose(source, from.dimensionType(), target, fromLogical);
    else
        std::copy(source.begin(), source.end(), target.begin());
    return true;
}

} // namespace

// The count reads m_shape because shape has been moved from; m_shape must therefore be declared
// before m_data.
Tensor::Tensor(std::vector<int> shape, DimensionType type)
    : m_shape(std::move(shape)), m_type(type), m_data(elementCount(m_shape), 0.0f) {}

// Takes only the shape of like, not its values: the new tensor is zero-filled.
std::unique_ptr<Tensor> Tensor::createHostLike(const Tensor& like, DimensionType type) {
    std::vector<int> shape = like.m_shape;
    if (shape.size() == 4 && type != like.m_type) {
        auto nchw = like.logicalShape();
        shape = type == DimensionType::Caffe ? nchw : std::vector<int>{nchw[0], nchw[2], nchw[3], nchw[1]};
    }
    return std::make_unique<Tensor>(std::move(shape), type);
}

std::vector<int> Tensor::logicalShape() const {
    if (m_shape.size() != 4 || m_type == DimensionType::Caffe)
        return m_shape;
    // Stored {1, 224, 200, 3} becomes {1, 3, 224, 200}.
    return {m_shape[0], m_shape[3], m_shape[1], m_shape[2]};
}

bool Tensor::copyFromHostTensor(const Tensor& host) {
    return copyBetween(host, *this, host.logicalShape(), logicalShape(), host.m_data, m_data);
}

bool Tensor::copyToHostTensor(Tensor& host) const {
    return copyBetween(*this, host, logicalShape(), host.logicalShape(), m_data, host.m_data);
}

} // namespace orlin
