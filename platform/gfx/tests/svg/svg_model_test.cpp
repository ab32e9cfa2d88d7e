// Documents from outside the app reach the SVG library only as what the shape model wrote of them: the
// library's load receives the writer's text, never the document's own bytes, and nothing at all for a
// document the model refuses. The writer's text reads back into the same model, and the built-in shapes
// (kept in the shape store beside downloaded ones, so drawn from the model) give the pixels the app's own
// path gives, within one level a channel.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/SvgDrawLog.h>

#include "SvgModelReader.h"
#include "SvgModelWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace gfx;
using Bytes = std::vector<std::uint8_t>;
using SvgModelPaintKind = codec::SvgModel::Paint::Kind;
namespace fs = std::filesystem;

// Copies just the characters of the view, with no closing zero, so a comparison with what the
// library received is not off by one byte.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Builds the string from pointer and length, so a zero byte inside the input would stay in the
// text instead of ending it.
std::string textOf(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Binary mode keeps line ends as they are on disk, which matters where the bytes go on unchanged
// to the decoder. A file that cannot be opened gives an empty vector, not an error, and the
// failure then shows in the caller's checks.
Bytes readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What the seam reports while it lives: each load's library input, and each step.
class Loads {
public:
    // The observer is set for the whole process and holds this object's address, so build a Loads
    // just before the calls it watches and keep one alive at a time. The destructor clears the
    // observer whichever object set it.
    Loads() {
        SvgDrawLog::setObserver([this](const SvgDrawLog::Event& event) {
            const std::lock_guard lock(m_mutex);
            m_steps.push_back(event.step);
            // Only a Load step adds an input, so the size of m_inputs is the number of loads. The
            // bytes are copied into a string so that they outlast the event.
            if (event.step == SvgDrawLog::Step::Load)
                m_inputs.push_back(textOf(event.libraryInput));
        });
    }
    ~Loads() { SvgDrawLog::setObserver({}); }
    // A copy would leave the observer pointing at the first object, and the destructor of either
    // one would end the watching for both.
    Loads(const Loads&) = delete;
    Loads& operator=(const Loads&) = delete;

    // Returns a copy taken under the lock, so the caller can compare it while the observer may
    // still be adding to the original.
    std::vector<std::string> inputs() const {
        const std::lock_guard lock(m_mutex);
        return m_inputs;
    }
    std::vector<SvgDrawLog::Step> steps() const {
        const std::lock_guard lock(m_mutex);
        return m_steps;
    }

private:
    // Guards both vectors against steps reported from another thread. It is mutable because the
    // const getters lock it too.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_inputs;
    std::vector<SvgDrawLog::Step> m_steps;
};

// Holds things the written text must not carry over, a comment and a <use>, next to a gradient, a
// style attribute and a percentage that the model has to read. The word "comment" inside the XML
// comment is what the first test searches for, so keep it when editing.
const std::string kIcon =
    R"~(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~"
    R"~(width="100" height="100" viewBox="0 0 100 100"><!-- a comment the library never sees -->)~"
    R"~(<defs><linearGradient id="g" x2="100%"><stop offset="0" stop-color="red"/><stop offset="1" )~"
    R"~(stop-color="#00f"/></linearGradient><path id="p" d="M10 10 h30 v30 z"/></defs>)~"
    R"~(<g style="fill: url(#g); stroke: black" transform="translate(5 5)"><circle cx="50" cy="50" r="40"/>)~"
    R"~(<use xlink:href="#p" x="20"/></g></svg>)~";

// The flag picks the route: true hands the library the file's own bytes, false sends the document
// through the reader and the writer.
ImageDecoder::Options allowed(bool fromApp) {
    ImageDecoder::Options options;
    options.allowSvg = true;
    options.svgFromApp = fromApp;
    return options;
}

TEST(SvgModel, TheLibraryReadsOnlyWhatTheWriterWrote) {
    const Bytes data = bytesOf(kIcon);
    const auto model = codec::SvgModelReader::read(data).model;
    ASSERT_TRUE(model);
    // Written once, outside the decoder, and expected from all three entries: the asked size
    // (natural, 512 or 64) must not change the text the library loads.
    const std::string written = codec::SvgModelWriter::write(*model);
    const struct {
        const char* entry;
        std::function<ImageDecoder::Result()> call;
    } entries[] = {
        {"decode", [&] { return ImageDecoder::decode(data, allowed(false)); }},
        {"thumbnail",
         [&] {
             auto options = allowed(false);
             options.targetPixelSize = Size{512, 512};
             return ImageDecoder::decode(data, options);
         }},
        {"renderSvg",
         [&] {
             // The default options leave allowSvg and svgFromApp untouched, and the drawing must
             // still succeed and go through the model.
             return ImageDecoder::renderSvg(data, {64, 64}, {});
         }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.entry);
        // A fresh observer for each entry, so the single load expected below belongs to this call
        // alone.
        const Loads loads;
        const auto drawn = entry.call();
        ASSERT_TRUE(drawn) << drawn.error().message;
        const auto inputs = loads.inputs();
        // Fatal, because front() on an empty vector would be undefined behaviour.
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs.front(), written);
        EXPECT_EQ(inputs.front().find("comment"), std::string::npos);
        EXPECT_EQ(inputs.front().find("<use"), std::string::npos);
        EXPECT_EQ(loads.steps(),
                  (std::vector{SvgDrawLog::Step::Check, SvgDrawLog::Step::Load, SvgDrawLog::Step::Draw}));
    }
    // The app's own file is read as it is.
    const Loads loads;
    // The observers of the loop are gone by now, so the new one sees this decode only. Its input
    // has to equal kIcon in full, with the comment and the <use> still in it.
    ASSERT_TRUE(ImageDecoder::decode(data, allowed(true)));
    EXPECT_EQ(loads.inputs(), std::vector{kIcon});
}

TEST(SvgModel, ARefusedDocumentNeverReachesTheLibrary) {
    // The first two are refused for an element, <style> and <text>. The third holds only circles,
    // but 100 of them over 7999 x 7999, which is just under 64 million pixels.
    const std::string refused[] = {
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"><style>rect{fill:red}</style></svg>)~",
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"><text>a</text></svg>)~",
        // Refused for its size only: no load either.
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="7999" height="7999" viewBox="0 0 9 9">)~" +
            [] {
                std::string discs;
                for (int i = 0; i < 100; ++i)
                    discs += R"~(<circle cx="4" cy="4" r="4"/>)~";
                return discs;
            }() +
            "</svg>",
    };
    for (const auto& document : refused) {
        SCOPED_TRACE(document);
        const Loads loads;
        EXPECT_FALSE(ImageDecoder::decode(bytesOf(document), allowed(false)));
        // The same observer covers both calls, so one empty list below proves that neither of them
        // loaded. Only the inputs are looked at, which leaves the decoder free to report other
        // steps before it refuses.
        EXPECT_FALSE(ImageDecoder::renderSvg(bytesOf(document), {4000, 3000}, {}));
        EXPECT_TRUE(loads.inputs().empty());
    }
}

// The writer's text is a document the model reads again, to the same text: nothing is lost or added.
TEST(SvgModel, TheWrittenDocumentReadsBackTheSame) {
    const fs::path shapes = fs::path(GFX_TEST_FIXTURES) / "../../../../app/resources/Shape/Basic";
    std::vector<Bytes> documents{
        bytesOf(kIcon),
        // Paints and clip paths that reach no shape: the model holds none of them.
        bytesOf(
            R"~(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"><defs><linearGradient id="g">)~"
            R"~(<stop offset="1"/></linearGradient><clipPath id="c"><rect width="1" height="1"/></clipPath>)~"
            R"~(</defs><g fill="url(#g)" stroke="url(#g)"/><use clip-path="url(#c)"/></svg>)~"),
    };
    // A missing folder makes the iterator throw, so the test fails instead of passing on the two
    // inline documents alone. The order of the files is unspecified and does not matter here.
    for (const auto& entry : fs::directory_iterator(shapes))
        documents.push_back(readFile(entry.path()));
    for (const Bytes& document : documents) {
        const auto first = codec::SvgModelReader::read(document);
        ASSERT_TRUE(first.model) << first.refusal;
        const std::string written = codec::SvgModelWriter::write(*first.model);
        // A gradient may be in the model only if the text refers to it, as url(#g0). In the second
        // inline document the gradient sits on an empty group, so 0 is expected. The check also
        // allows at most one gradient a document: a shape file using two would fail here.
        EXPECT_EQ(first.model->gradients.size(), written.find("url(#g0)") != std::string::npos ? 1u : 0u);
        const auto again = codec::SvgModelReader::read(bytesOf(written));
        ASSERT_TRUE(again.model) << again.refusal << "\n" << written;
        // Models are compared through their texts: writing, reading and writing again must end at
        // the same string.
        EXPECT_EQ(codec::SvgModelWriter::write(*again.model), written);
    }
}

// What gradients take from one another by href, and what shapes inherit or <use> copies, is read once and
// shared: each taker still resolves it as its own (a percentage against its own units, currentColor as
// its own colour, a <use> offset under each copy's transform).
TEST(SvgModel, SharedValuesResolveForEachTakerAsItsOwn) {
    // Both gradients take stops, x2 and transform from "base" and differ only in their units. The
    // group "pair" uses "dot" before it is declared, so references must resolve forwards too, and
    // its currentColor is left open until each outer <use> gives a color.
    const std::string document =
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100"><defs>)~"
        R"~(<linearGradient id="base" x2="50%" gradientTransform="rotate(90) scale(2)">)~"
        R"~(<stop offset="0.25" stop-color="currentColor" color="#0f0"/><stop offset="0.1" stop-color="red"/>)~"
        R"~(</linearGradient><linearGradient id="box" href="#base"/>)~"
        R"~(<linearGradient id="user" href="#base" gradientUnits="userSpaceOnUse"/>)~"
        R"~(<g id="pair" fill="currentColor"><use href="#dot" x="3" y="4"/></g>)~"
        R"~(<rect id="dot" width="1" height="1"/></defs>)~"
        R"~(<rect width="9" height="9" fill="url(#box)"/><rect width="9" height="9" fill="url(#user)"/>)~"
        R"~(<use href="#pair" color="#00f"/><use href="#pair" color="#f00" x="10"/></svg>)~";
    const auto reading = codec::SvgModelReader::read(bytesOf(document));
    ASSERT_TRUE(reading.model) << reading.refusal;
    const auto& model = *reading.model;
    ASSERT_EQ(model.gradients.size(), 2u);
    const auto& box = model.gradients[0];
    const auto& user = model.gradients[1];
    EXPECT_FALSE(box.userSpace);
    EXPECT_TRUE(user.userSpace);
    // Index 2 holds x2. The shared 50% becomes 0.5 in the units of the shape's box, but 100 in
    // user space, being half of the viewBox width of 200.
    EXPECT_DOUBLE_EQ(box.v[2], 0.5);
    EXPECT_DOUBLE_EQ(user.v[2], 100);
    for (const auto* gradient : {&box, &user}) {
        // rotate(90) scale(2) gives a = 2cos90 = 0, b = 2sin90 = 2 and c = -2sin90 = -2. The
        // comparison has a tolerance because the cosine of 90 degrees is not exactly zero in
        // floating point.
        EXPECT_NEAR(gradient->transform.a, 0, 1e-12);
        EXPECT_NEAR(gradient->transform.b, 2, 1e-12);
        EXPECT_NEAR(gradient->transform.c, -2, 1e-12);
        ASSERT_EQ(gradient->stops.size(), 2u);
        // The stop's currentColor takes the color set on the stop itself, #0f0, not that of the
        // shape that uses the gradient.
        EXPECT_EQ(gradient->stops[0].color.g, 0xff);
        EXPECT_EQ(gradient->stops[0].color.r, 0);
        EXPECT_DOUBLE_EQ(gradient->stops[0].offset, 0.25);
        // Kept from falling below the stop before.
        EXPECT_DOUBLE_EQ(gradient->stops[1].offset, 0.25);
    }
    // Each copy of the pair: its <use>, the group, the inner <use> and the square.
    ASSERT_EQ(model.children.size(), 4u);
    // Blue by copy: the first <use> has color #00f, the second #f00, so red is always the
    // remainder, 0 and then 0xff.
    const std::uint8_t expectedBlue[] = {0xff, 0};
    for (std::size_t copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        // Children 0 and 1 are the two rectangles filled with gradients, so the copies start at 2.
        // The <defs> adds no child of its own.
        const auto& outer = model.children[2 + copy];
        EXPECT_DOUBLE_EQ(outer.transform.e, copy ? 10 : 0);
        ASSERT_EQ(outer.children.size(), 1u);
        const auto& group = outer.children[0];
        ASSERT_EQ(group.children.size(), 1u);
        const auto& inner = group.children[0];
        // Offsets stay on their own level and are not summed: in the second copy the inner <use>
        // still has 3, not 13, since the 10 sits on the outer one.
        EXPECT_DOUBLE_EQ(inner.transform.e, 3);
        EXPECT_DOUBLE_EQ(inner.transform.f, 4);
        ASSERT_EQ(inner.children.size(), 1u);
        const auto& fill = inner.children[0].style.fill;
        EXPECT_EQ(fill.kind, SvgModelPaintKind::Color);
        EXPECT_EQ(fill.color.b, expectedBlue[copy]);
        EXPECT_EQ(fill.color.r, 0xff - expectedBlue[copy]);
    }
}

TEST(SvgModel, LineCapsAndJoinsAreReadByTheirNamesAndNoOthers) {
    using Model = codec::SvgModel;
    // The values go in unchanged, spaces included, so each row tests exactly what its table shows.
    const auto document = [](std::string_view cap, std::string_view join) {
        return R"~(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><path d="M1 1 L9 9" stroke="red" )~" +
               std::string("stroke-linecap=\"") + std::string(cap) + "\" stroke-linejoin=\"" +
               std::string(join) + "\"/></svg>";
    };
    // Spaces around a name are dropped, as " round " and " bevel" show.
    const struct {
        std::string_view cap, join;
        Model::LineCap readCap;
        Model::LineJoin readJoin;
    } read[] = {
        {"butt", "miter", Model::LineCap::Butt, Model::LineJoin::Miter},
        {" round ", "round", Model::LineCap::Round, Model::LineJoin::Round},
        {"square", " bevel", Model::LineCap::Square, Model::LineJoin::Bevel},
    };
    for (const auto& row : read) {
        SCOPED_TRACE(document(row.cap, row.join));
        const auto reading = codec::SvgModelReader::read(bytesOf(document(row.cap, row.join)));
        ASSERT_TRUE(reading.model) << reading.refusal;
        ASSERT_EQ(reading.model->children.size(), 1u);
        EXPECT_EQ(reading.model->children[0].style.lineCap, row.readCap);
        EXPECT_EQ(reading.model->children[0].style.lineJoin, row.readJoin);
    }
    // Names are matched by case, and an unknown or empty value refuses the whole document instead
    // of falling back to butt or miter. The message quotes the value as it was given.
    const struct {
        std::string_view cap, join, refusal;
    } refused[] = {
        {"Round", "miter", R"(the line cap "Round" is not read)"},
        {"butt", "arcs", R"(the line join "arcs" is not read)"},
        {"", "miter", R"(the line cap "" is not read)"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(document(row.cap, row.join));
        const auto reading = codec::SvgModelReader::read(bytesOf(document(row.cap, row.join)));
        EXPECT_FALSE(reading.model);
        EXPECT_EQ(reading.refusal, row.refusal);
    }
}

// The largest difference of any channel between two premultiplied BGRA pictures of one size.
int largestDifference(const Image& a, const Image& b) {
    const auto left = a.converted(Image::Format::BGRA8Premultiplied);
    const auto right = b.converted(Image::Format::BGRA8Premultiplied);
    // Not fatal, since the fatal checks of the test library cannot be used in a function that
    // returns a value. The loops below therefore stop at the smaller height and row length, which
    // keeps the reads inside both pictures if the sizes differ.
    EXPECT_EQ(left->pixelWidth(), right->pixelWidth());
    EXPECT_EQ(left->pixelHeight(), right->pixelHeight());
    int largest = 0;
    for (int y = 0; y < std::min(left->pixelHeight(), right->pixelHeight()); ++y)
        for (int x = 0; x < std::min(left->bytesPerRow(), right->bytesPerRow()); ++x)
            largest = std::max(largest, std::abs(int(left->row(y)[x]) - int(right->row(y)[x])));
    return largest;
}

TEST(SvgModel, BuiltInShapesDrawAsTheAppsOwnFiles) {
    const fs::path shapes = fs::path(GFX_TEST_FIXTURES) / "../../../../app/resources/Shape/Basic";
    int count = 0;
    for (const auto& entry : fs::directory_iterator(shapes)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++count;
        const Bytes data = readFile(entry.path());
        ImageDecoder::Options icon = allowed(true), iconFromModel = allowed(false);
        // Both sides get the same scale, so the two icon drawings differ only in svgFromApp.
        icon.scale = iconFromModel.scale = 3;
        const struct {
            const char* size;
            ImageDecoder::Result app;
            ImageDecoder::Result model;
        } drawings[] = {
            {"natural", ImageDecoder::decode(data, allowed(true)),
             ImageDecoder::decode(data, allowed(false))},
            {"icon", ImageDecoder::renderSvg(data, {48, 48}, icon),
             ImageDecoder::renderSvg(data, {48, 48}, iconFromModel)},
            {"mask", ImageDecoder::renderSvg(data, {1200, 900}, allowed(true)),
             ImageDecoder::renderSvg(data, {1200, 900}, {})},
        };
        for (const auto& drawing : drawings) {
            SCOPED_TRACE(drawing.size);
            ASSERT_TRUE(drawing.app) << drawing.app.error().message;
            ASSERT_TRUE(drawing.model) << drawing.model.error().message;
            // The first star unwraps the result and the second reaches the image, hence the fatal
            // checks before it. A channel of 127 against 128 passes, 127 against 129 does not.
            EXPECT_LE(largestDifference(**drawing.app, **drawing.model), 1);
        }
    }
    // Adding or removing a shape file means changing this number. It also catches an empty folder,
    // where the loop would have compared nothing.
    EXPECT_EQ(count, 32);
}

} // namespace
