#pragma once

#include <core/Expected.h>

#include <gfx/ImageMetadata.h>
#include <gfx/Size.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx {

class Image;

// Decodes PNG, JPEG, WebP, GIF, HEIC, AVIF and SVG data. Every decoder refuses images whose pixel count, at
// the size actually allocated, exceeds `maxPixelCount` before allocating them. Declared lengths and sizes are
// checked against the data first: a PNG's picture is allocated only when its image data can inflate to
// it, a GIF's screen is cut to what its frames paint and allocated only when their data can fill it, an
// animated WebP's first frame is decoded on its own (without the animation's canvases), and a JPEG's rows
// are allocated as they are decoded. What a few bytes can still fill, up to the limit: a lossless WebP
// (its coding spends no bits on a plain picture) and a JPEG whose data ends early (grey from there,
// unless `requireComplete`). For JPEG the limit also holds for the stored picture of a multi-scan
// (progressive) file, whose coefficients are all kept (at most 3 bytes a pixel of the limit, what a 4:2:0
// colour picture at the limit needs), and within 4 times for one decoded at a scale.
// The scans of a multi-scan JPEG are held to a budget of work, whatever the picture's size: a scan costs,
// for each block it covers, 40 and one for each coefficient of its band (1 for a DC scan, 63 for the AC
// coefficients 1 to 63), and 131,072 for starting it (more than starting one costs, so that no picture,
// however small, comes in tens of thousands of scans); turning the coefficients into pixels costs 256 a
// block of the picture; together at most 1200 × 2^20. That admits libjpeg's standard progression, and the
// scan scripts of other common encoders (even with every component refined in two steps), for colour and
// grey photos at every size up to the pixel limit, full and at a target size; over a grey 8000 × 8000
// picture it admits at most 24 DC scans, or a DC scan and 9 refinements of coefficients 1 to 63. The most
// it admits costs at most 1.5 times what libjpeg-turbo itself takes to decode a standard progressive
// 64-MP colour photo, measured in the same run (bench/jpeg_scan_budget_bench.cpp). The scans are counted
// from their headers before anything is allocated, following the markers as the decoder does; a file
// whose markers stop that count is held to the same budget scan by scan. Arithmetic-coded JPEGs (SOF9,
// SOF10) are refused ("undecodable", "arithmetic-coded JPEG") rather than priced: cameras and phone
// editors do not write them, and their decisions cost libjpeg-turbo work that a few bytes repeat without
// end (one scan over 8000 × 8000 costs seconds), so that a budget of them could not follow the file.
// What libjpeg refuses of a JPEG's headers before its first row, the header probe refuses too (one set of
// rules for both: tables, scans, markers, sampling). A failure comes back as an error saying why
// ("unknown-format", "unreadable-file", "too-large-file", "undecodable", "truncated", "too-large",
// "empty-size"); a result that holds a value holds an image (never null). EXIF orientation
// is applied to the pixels, so decoded images are always oriented Up; a HEIF file (HEIC, AVIF) is turned
// and mirrored as its container's boxes say, and an EXIF orientation inside it is ignored, as the format
// says. HEIF files are decoded by libheif in the worker for outside data, never in this process, after the
// container is read here by a reader of ours: the picture's size (a grid's output and its tiles) within the
// pixel limit and each coded size as the coding's own headers give it, a grid's tiles covering it and no
// more, at most 1024 of them; data that ends early is refused ("undecodable", or "truncated" under
// `requireComplete`). At a target size, the file's thumbnail item is decoded where it serves the target (at
// least half its side: it then comes back at its own size, to be shown scaled up; unless
// `mainPictureOnly`), and the worker shrinks the picture to the target, so only that size comes back. Of a
// JPEG's APP1 segments only the first EXIF block before its first scan is kept (at most 64 KB); every other
// one is skipped unread.
class ImageDecoder {
public:
    enum class Type {
        Unknown,
        Png,
        Jpeg,
        WebP,
        Gif,
        // HEIF files: HEIC (HEVC-coded) and AVIF (AV1-coded), told apart by the file's brands.
        Heic,
        Avif,
        Svg,
    };

    // 64 megapixels: a full-size decode of anything larger fails ("too-large").
    static constexpr std::uint64_t defaultMaxPixelCount = 64'000'000;

    // The largest picture file read, per pixel of the pixel limit: a photo's file is never larger than
    // its pixels as raw 8-bit RGB (JPEG and WebP compress them, a PNG photo is deflated RGB, GIF keeps at
    // most 12 bits a pixel), so 192 MB at the default limit.
    static constexpr std::uint64_t kMaxFileBytesPerPixel = 3;

    // How a decode target is met: the whole image inside it, or covering it (no cropping).
    enum class TargetFit { Fit, Fill };

    // What a decode allocated, for callers that watch memory.
    struct Report {
        // The largest pixel buffer the decode made, in pixels.
        std::uint64_t peakPixelCount{0};
        // The size the pixel limit refused, in pixels (0 × 0 when nothing was refused).
        std::uint64_t refusedWidth{0};
        std::uint64_t refusedHeight{0};
        // The pixel limit that refused it: the options' own, or 4 times that for a JPEG's stored picture
        // when it is decoded at a scale.
        std::uint64_t refusedLimit{0};
        // The data ended before the picture did (the rest is left blank unless `requireComplete`), or a
        // JPEG's data failed after its last row (a second scan where the file has one, a marker libjpeg
        // does not take): the rows are whole and the picture is given, with or without `requireComplete`,
        // and the reason is logged.
        bool truncated{false};
        // The scan a progressive JPEG was stopped at for going past its scan budget (0 when none was).
        int refusedScan{0};
        // Why the data was refused as undecodable when its decoder says (an arithmetic-coded JPEG), said
        // after "the data"; empty otherwise.
        std::string refusal;
        // The worker for outside data refused the file for what it holds (a HEIF photo its codec library
        // does not decode), and not for the time or memory the decode took: the same file is refused
        // again, whatever the machine's load.
        bool refusedForItsContent{false};
    };

    struct Options {
        double scale{1};
        std::uint64_t maxPixelCount{defaultMaxPixelCount};
        // Decodes no larger than needed: the displayed (upright) image comes back shrunk, aspect
        // kept, to fit inside or cover this many pixels (covering stops at 4 times the box along
        // the long side); never enlarged, except SVG, which renders at that size. JPEG shrinks while
        // decoding (DCT scaling) and a GIF's first frame as its rows arrive (unless interlaced), so
        // no full-size buffer is made; the other formats shrink after decoding. The pixel limit
        // applies to what is allocated.
        std::optional<Size> targetPixelSize{};
        TargetFit targetFit{TargetFit::Fit};
        // When set, data that ends before the picture does (a truncated JPEG, PNG, GIF or WebP, or a
        // JPEG whose scan data stops at a marker) fails with "truncated" instead of giving a partly grey
        // or blank picture. Stray bytes before a JPEG marker, which a complete file can carry, do not.
        bool requireComplete{false};
        Report* report{nullptr};
        // Whether SVG data is drawn; otherwise it fails as "unknown-format". Only callers that expect a
        // vector picture (the app's own resources, shape icons) set it, so text that merely looks like
        // SVG never reaches the SVG library from a photo, a download or a package. Where it is drawn, a
        // document that could cost much (entities, embedded data: images, references drawn many times,
        // long text or paths, or too much drawing for the size asked) fails as "undecodable", saying
        // why, before the SVG library reads it (or, for the size, draws it).
        bool allowSvg{false};
        // Whether SVG data is one of the app's own files (its bundle's pictures): the SVG library reads it
        // as it is, after the checks above. Any other SVG (a shape from the shape store, an image-loader
        // reply) is read by the app's own parser into the model of a shape icon (paths and basic shapes,
        // groups, <use>, linear and radial gradients, clip paths, fill, stroke, opacity, transforms; no
        // style sheets, text or anything else), priced from that model at the size asked, and written out
        // afresh: the SVG library never reads a byte of it.
        bool svgFromApp{false};
        // Whether a HEIF photo is decoded from its main picture even where its thumbnail item would serve
        // the target (for a sharper tile where the thumbnail is shown scaled up).
        bool mainPictureOnly{false};
    };

    struct Frame {
        std::shared_ptr<Image> image;
        double delay{0}; // seconds
    };

    // Recognised by signature; SVG by an "<svg" element near the start.
    static Type sniff(std::span<const std::uint8_t> data);

    using Result = core::Expected<std::shared_ptr<Image>>;

    // PNG gives straight RGBA; JPEG, HEIF and opaque WebP premultiplied BGRA (opaque); translucent WebP
    // straight RGBA; an animation (GIF, animated WebP) its first frame, the size of that frame's own
    // rectangle on the screen (the first picture is transparent around it); SVG its intrinsic size at
    // `scale`.
    static Result decode(std::span<const std::uint8_t> data, const Options& options);
    static Result decode(std::span<const std::uint8_t> data) { return decode(data, Options{}); }
    // Reads the file, up to kMaxFileBytesPerPixel bytes per pixel of the options' limit; a larger file is
    // refused ("too-large-file") without being read. A JPEG is read a block at a time as its decoder asks
    // for it, no further than its end-of-image marker: data after it (a phone's video, a maker's trailer)
    // costs nothing and is not counted, so a photo whose JPEG data is within the limit opens whatever
    // follows it, as the probe lists it; what stands before the marker (fill bytes, segments) is never held
    // whole, and JPEG data that goes on past the limit is refused ("too-large-file") where the decoder
    // reaches it (after the last row, the picture is kept, as for any failure there).
    static Result decodeFile(const std::filesystem::path& path, const Options& options);
    static Result decodeFile(const std::filesystem::path& path) { return decodeFile(path, Options{}); }

    static core::Expected<ImageMetadata> readMetadata(std::span<const std::uint8_t> data);

    // What an image file is, read from its header without decoding: the type, the displayed (upright)
    // size in pixels and, for JPEG and HEIF, the EXIF metadata (a HEIF file's without its orientation).
    // PNG, JPEG, WebP, GIF, HEIC and AVIF; a HEIF file is read by the container's boxes (ours: no codec
    // runs here), and refused for what a decode at the default pixel limit refuses from them. A file whose
    // header does not parse or whose end is missing (a truncated copy) fails, and so does a JPEG that a
    // decode at the default pixel limit refuses at any target size ("too-large": its stored size, a
    // multi-scan picture's coefficients or its scans' work; "undecodable": what libjpeg refuses before the
    // first row, and arithmetic coding, from the same rules as a decode). What libjpeg refuses only after the
    // last row (a second scan of a single-scan picture, a marker it does not take after the scan data) leaves
    // the picture whole, and such a file is listed. What is read, with the kernel's read-ahead off: the
    // first 4 KB, a JPEG's segments up to its first scan header (its EXIF block, frame and table headers
    // whole; past 128 of them, read forward as a decode steps over them) and the last 64
    // bytes, where a whole file's end mark (JPEG's end-of-image marker, PNG's IEND chunk, GIF's trailer)
    // usually is. When data follows a JPEG's end mark, as phones append a video, the 2 bytes before where
    // its XMP block says the appended data starts (the container's item lengths, or the video's offset
    // from the end). The file's structure (a JPEG's segments and scan data, a PNG's chunks, a GIF's
    // blocks) is walked from the start to the first end mark, 256 KB at a time with read-ahead on and
    // never further than kMaxFileBytesPerPixel × defaultMaxPixelCount bytes (192 MB, the largest file a
    // decode at the default limit reads), only for a multi-scan JPEG (whose scan headers are counted) and
    // where nothing of the above finds the end mark.
    struct Probe {
        Type type{Type::Unknown};
        Size pixelSize;
        ImageMetadata metadata;
    };
    static core::Expected<Probe> probeFile(const std::filesystem::path& path);

    // Every frame of a GIF composed onto the logical screen (disposal modes applied), as
    // premultiplied BGRA images of the size of the part of the screen that the frames paint; at
    // least one. With `requireComplete`, data that ends before the GIF's trailer fails ("truncated").
    // The target size does not apply.
    static core::Expected<std::vector<Frame>> decodeGifFrames(std::span<const std::uint8_t> data,
                                                              const Options& options);

    // Renders an SVG document scaled to fit `size` points at `scale`. External references (files,
    // URLs) are never loaded; the document is read as for `allowSvg` (and `svgFromApp`) first.
    static Result renderSvg(std::span<const std::uint8_t> data, Size size, const Options& options);
    // The size `decode` gives SVG data, in points, after the checks it makes before drawing (the shape
    // model's reading and its price at that size, or the checks of the app's own file), and the same
    // failures; nothing is drawn, so a document that would fail only where it is drawn is not seen.
    static core::Expected<Size> svgSize(std::span<const std::uint8_t> data, const Options& options);
    // Starts drawing processes for SVG documents from outside the app, on a background thread, as many as
    // are kept waiting (two): a screen that will draw such documents soon calls it as it is made, so that
    // its first drawings do not wait for a process to start.
    static void prepareSvgDrawing();
};

} // namespace gfx
