#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace gfx {

class Image;

// Per-pixel image filters written in C++ (the CPU stand-in for GPU fragment filters). The input
// is read as straight RGBA; rows are split over worker threads, so the functions must only read
// shared state. Results are straight RGBA8 images with the input's size, scale and orientation.
class PixelKernel {
public:
    // Straight colour and alpha, 0...1.
    struct Pixel {
        float r{0};
        float g{0};
        float b{0};
        float a{0};
    };
    using Function = std::function<Pixel(Pixel input, int x, int y)>;
    // One row of straight RGBA8 pixels in and out (same length). The output row comes uninitialised:
    // the function must set every byte of it.
    using RowFunction =
        std::function<void(int y, std::span<const std::uint8_t> input, std::span<std::uint8_t> output)>;

    // Output components are clamped to 0...1 and rounded to bytes.
    static std::shared_ptr<Image> apply(const Image& input, const Function& function);
    static std::shared_ptr<Image> applyRows(const Image& input, const RowFunction& function);
};

} // namespace gfx
