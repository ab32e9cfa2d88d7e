/*
 * Turns a HEIF file held in memory into premultiplied BGRA, upright and at the planned size. Both
 * entry points first run `planned`, which reads the container and plans the picture, and then pass
 * both results to `decodePlanned`. That function has libheif decode the chosen item as stored,
 * compares libheif's view of the file with the container's, and produces the output through
 * `DisplayedRows`. Rows go straight into the caller's buffer at full size, or through `shrinkArea`
 * when the plan is smaller. Failures come back as a `HeifOutcome`, and the libheif objects live
 * only as long as one call.
 */
#include "HeifDecode.h"

#include "AreaShrink.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace gfx::codec {

namespace {

// `why` is a predicate without its subject, as in "does not decode"; a new reason should keep that
// form.
HeifOutcome refused(std::string why) {
    return {HeifStatus::Refused, {HeifContainer::Failure::Undecodable, std::move(why)}};
}

HeifOutcome outOfMemory() {
    return {HeifStatus::OutOfMemory, {HeifContainer::Failure::TooLarge, "needed too much memory"}};
}

// The release function is a template argument, so the deleter holds no state. libheif's release
// functions for handles and images take pointers to const, hence the const types given for those
// two.
template <class T, void (*Release)(T*)> struct Releaser {
    void operator()(T* object) const { Release(object); }
};
using Context = std::unique_ptr<heif_context, Releaser<heif_context, heif_context_free>>;
using Handle =
    std::unique_ptr<heif_image_handle, Releaser<const heif_image_handle, heif_image_handle_release>>;
using Picture = std::unique_ptr<heif_image, Releaser<const heif_image, heif_image_release>>;
using DecodingOptions =
    std::unique_ptr<heif_decoding_options, Releaser<heif_decoding_options, heif_decoding_options_free>>;

bool failed(const heif_error& error) {
    return error.code != heif_error_Ok;
}

// Only an allocation failure keeps a status of its own; every other libheif error becomes the same
// refusal, and the library's own message is dropped.
HeifOutcome failure(const heif_error& error) {
    if (error.code == heif_error_Memory_allocation_error)
        return outOfMemory();
    return refused("does not decode");
}

// The stored picture (`bytes` a pixel, RGB or RGBA) as the geometry shows it, a displayed row at a time, as
// premultiplied BGRA.
class DisplayedRows {
public:
    // `stored` is borrowed and must outlive this object, while the geometry is copied.
    DisplayedRows(const std::uint8_t* stored, std::size_t stride, int bytes, bool premultiplied,
                  const HeifContainer::Geometry& geometry)
        : m_stored(stored), m_stride(stride), m_bytes(bytes), m_premultiplied(premultiplied),
          m_geometry(geometry) {}

    // Writes exactly `width` × 4 bytes to `out`. It changes no member, so several threads may
    // write different rows at once.
    void write(std::uint32_t y, std::uint8_t* out) const {
        const auto& g = m_geometry;
        // Distance in bytes between the stored pixels of two neighbours in a displayed row. With 3
        // bytes a pixel, a mirrored row (xx = -1, yx = 0) steps by -3; a quarter turn (xx = 0, yx
        // = -1) steps back one whole stride.
        const std::ptrdiff_t step =
            std::ptrdiff_t(g.xx) * m_bytes + std::ptrdiff_t(g.yx) * std::ptrdiff_t(m_stride);
        // Widened to 64 bits before multiplying by the unsigned `y`: in 32-bit unsigned arithmetic
        // -1 × 2 would be 4294967294 instead of -2.
        const std::int64_t x = g.x0 + std::int64_t(g.xy) * y;
        const std::int64_t row = g.y0 + std::int64_t(g.yy) * y;
        const std::uint8_t* in = m_stored + row * std::int64_t(m_stride) + x * m_bytes;
        if (m_bytes == 3) {
            for (std::uint32_t i = 0; i < g.width; ++i, in += step, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 255;
            }
        } else if (m_premultiplied) {
            // The colours already carry their alpha, so they are only reordered; multiplying again
            // would darken translucent pixels.
            for (std::uint32_t i = 0; i < g.width; ++i, in += step, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        } else {
            for (std::uint32_t i = 0; i < g.width; ++i, in += step, out += 4) {
                const unsigned alpha = in[3];
                // Rounded: (v × a + 127) / 255, exactly, without a division.
                auto times = [alpha](unsigned value) {
                    // For value 200 and alpha 128: 25600 + 128 = 25728, plus 25728 >> 8 = 100
                    // gives 25828, and >> 8 gives 100 (the exact quotient is 100.39). Value 255 at
                    // alpha 255 stays 255.
                    const unsigned product = value * alpha + 128;
                    return std::uint8_t((product + (product >> 8)) >> 8);
                };
                out[0] = times(in[2]);
                out[1] = times(in[1]);
                out[2] = times(in[0]);
                out[3] = std::uint8_t(alpha);
            }
        }
    }

private:
    const std::uint8_t* m_stored;
    std::size_t m_stride;
    int m_bytes;
    bool m_premultiplied;
    HeifContainer::Geometry m_geometry;
};

// Writes every displayed row into `pixels`, a large picture over several threads: its pages are fresh, and
// faulting them in costs about as much as writing them. A thread that cannot be started leaves its rows to
// this one.
void writeAllRows(const DisplayedRows& rows, std::uint32_t width, std::uint32_t height, std::uint8_t* pixels) {
    const std::size_t rowBytes = std::size_t(width) * 4;
    const auto band = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t y = from; y < to; ++y)
            rows.write(y, pixels + std::size_t(y) * rowBytes);
    };
    constexpr std::size_t kBytesPerThread = std::size_t(8) << 20;
    // One band for each full 8 MiB of output: 4000 × 3000 is 48,000,000 bytes, so 5. Anything
    // under 16 MiB stays on the calling thread.
    const std::size_t wanted = std::max<std::size_t>(1, rowBytes * height / kBytesPerThread);
    // `hardware_concurrency` may return 0, which the inner `max` turns into 1. Capping at `height`
    // gives every band at least one row.
    const std::uint32_t bands = std::uint32_t(
        std::min<std::size_t>({wanted, std::max(1u, std::thread::hardware_concurrency() / 2), 8, height}));
    std::vector<std::thread> started;
    for (std::uint32_t i = 1; i < bands; ++i) {
        // A band ends where the next begins, so rounding leaves no gap or overlap: 10 rows in 3
        // bands split as 0–3, 3–6 and 6–10.
        const std::uint32_t from = std::uint32_t(std::uint64_t(height) * i / bands);
        const std::uint32_t to = std::uint32_t(std::uint64_t(height) * (i + 1) / bands);
        try {
            started.emplace_back(band, from, to);
        } catch (const std::system_error&) {
            band(from, to);
        }
    }
    band(0, std::uint32_t(std::uint64_t(height) / bands));
    // The threads use `band`'s references to this call's arguments and locals, so they must all
    // end before it returns.
    for (std::thread& thread : started)
        thread.join();
}

// Expects `container` and `plan` to come from this same `file`, and `pixels` to have exactly the
// plan's size, which the callers ensure.
HeifOutcome decodePlanned(std::span<const std::uint8_t> file, const HeifContainer& container,
                          const HeifPlan& plan, std::span<std::uint8_t> pixels) {
    if (auto refusal = container.checkCodedData(plan.item, file))
        return {HeifStatus::Refused, *refusal};
    Context context(heif_context_alloc());
    if (!context)
        return outOfMemory();
    // The context keeps referring to `file` instead of copying it, so those bytes must stay
    // unchanged until the context is freed at the end of this call.
    if (failed(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr)))
        return refused("is not read by the HEIF library");
    heif_image_handle* primary = nullptr;
    if (failed(heif_context_get_primary_image_handle(context.get(), &primary)))
        return refused("has no primary picture the HEIF library reads");
    Handle handle(primary);
    // Both readers must agree on the primary item. Otherwise the checks made on the container
    // would speak for one picture while libheif decodes another.
    heif_item_id primaryId = 0;
    if (failed(heif_context_get_primary_image_ID(context.get(), &primaryId)) ||
        primaryId != container.primary().id)
        return refused("has another primary picture for the HEIF library");
    if (plan.item != container.primary().id) {
        heif_image_handle* thumbnail = nullptr;
        if (failed(heif_image_handle_get_thumbnail(primary, plan.item, &thumbnail)))
            return refused("has a thumbnail the HEIF library does not read");
        // Releases the primary's handle, so `primary` must not be used from here on.
        handle.reset(thumbnail);
    }
    const auto& item = container.item(plan.item);
    DecodingOptions options(heif_decoding_options_alloc());
    if (!options)
        return outOfMemory();
    // The geometry is applied below, once: libheif would turn the planes first, a copy of the picture.
    options->ignore_transformations = 1;
    // `DisplayedRows` reads one byte per channel, so deeper pictures have to arrive reduced to 8
    // bits.
    options->convert_hdr_to_8bit = 1;
    // An opaque plan asks for 3 bytes a pixel. The chroma requested here and the byte count given
    // to `DisplayedRows` must change together.
    const bool alpha = !plan.opaque;
    heif_image* decoded = nullptr;
    const heif_error error =
        heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    // Takes ownership before the error is looked at, so an early return also releases the picture.
    Picture picture(decoded);
    if (failed(error))
        return failure(error);
    // The geometry addresses pixels by the container's declared size. A smaller decoded plane
    // would make `write` read outside it.
    if (std::uint32_t(heif_image_get_width(decoded, heif_channel_interleaved)) != item.storedWidth ||
        std::uint32_t(heif_image_get_height(decoded, heif_channel_interleaved)) != item.storedHeight)
        return refused("has a coded picture of another size than it declares");
    int stride = 0;
    const std::uint8_t* stored = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!stored || stride <= 0)
        return refused("does not decode");
    const DisplayedRows rows(stored, std::size_t(stride), alpha ? 4 : 3,
                             heif_image_is_premultiplied_alpha(decoded) != 0, item.displayed);
    const auto& displayed = item.displayed;
    // At full size the rows can be written in parallel. Otherwise `shrinkArea` obtains each
    // displayed row through the callback, so no full-size upright copy is built here.
    if (plan.width == displayed.width && plan.height == displayed.height) {
        writeAllRows(rows, displayed.width, displayed.height, pixels.data());
    } else if (!shrinkArea(
                   int(displayed.width), int(displayed.height), int(plan.width), int(plan.height),
                   [&](int y, std::span<std::uint8_t> row) {
                       rows.write(std::uint32_t(y), row.data());
                       return true;
                   },
                   pixels)) {
        return refused("is not brought to the size asked");
    }
    return {HeifStatus::Decoded, {}};
}

// The container and the plan of a request, or why there are none.
struct Planned {
    // `plan` is set only when `container` is, so testing `plan` is enough before using both.
    std::optional<HeifContainer> container;
    std::optional<HeifPlan> plan;
    HeifOutcome refusal;
};

Planned planned(std::span<const std::uint8_t> file, const HeifRequest& request) {
    Planned out;
    HeifContainer::Refusal refusal;
    out.container = HeifContainer::read(file, request.maxPixelCount, &refusal);
    if (out.container)
        out.plan = planHeif(*out.container, request, &refusal);
    // Filled in on success too, with status Refused; it means something only when `plan` is empty.
    out.refusal = {HeifStatus::Refused, std::move(refusal)};
    return out;
}

} // namespace

HeifOutcome decodeHeifInto(std::span<const std::uint8_t> file, const HeifRequest& request,
                           std::span<std::uint8_t> pixels, HeifPlan* plan) {
    const Planned planning = planned(file, request);
    if (!planning.plan)
        return planning.refusal;
    // Handed over before the size check, so a caller whose buffer does not fit still learns the
    // planned size. It is left untouched when planning is refused.
    if (plan)
        *plan = *planning.plan;
    // Must match exactly, since the full-size path writes by the plan's dimensions without looking
    // at the span's length again.
    if (pixels.size() != planning.plan->pictureBytes())
        return refused("was planned at another size");
    return decodePlanned(file, *planning.container, *planning.plan, pixels);
}

HeifPicture decodeHeif(std::span<const std::uint8_t> file, const HeifRequest& request) {
    HeifPicture out;
    const Planned planning = planned(file, request);
    if (!planning.plan) {
        out.outcome = planning.refusal;
        return out;
    }
    out.plan = *planning.plan;
    // The buffer is allocated only once a plan exists, and a failed allocation becomes an outcome
    // instead of an exception.
    try {
        out.pixels.resize(std::size_t(out.plan.pictureBytes()));
    } catch (const std::bad_alloc&) {
        out.outcome = outOfMemory();
        return out;
    }
    out.outcome = decodePlanned(file, *planning.container, out.plan, out.pixels);
    // A failure can come after some pixels were written; clearing keeps a partial picture from
    // going out. `plan` stays filled in.
    if (out.outcome.status != HeifStatus::Decoded)
        out.pixels.clear();
    return out;
}

} // namespace gfx::codec
