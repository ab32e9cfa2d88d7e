/*
 * Turns arbitrary bytes into image files, runs a metadata routine on them and traps when the
 * result breaks a rule. Each entry point writes its input through the shared scratch folder,
 * clears the old output, calls the routine and then inspects the output file. Success is judged by
 * sizes and by bytes that must match the input; failure must leave no output file. File names are
 * fixed, so calls within one process must not overlap.
 */
#include "image_metadata_fuzz.h"

#include <tesselo/image_metadata.h>
#include <tesselo/log.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// One scratch folder per process, removed at exit.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "tesselo-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the
        // real folder name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_dir = pattern;
        TESSELO::log_set_callback(nullptr);
    }
    ~Scratch() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(m_dir, ignored);
    }

    std::string write(const char* name, ByteView bytes) const {
        const fs::path path = m_dir / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // Deletes what an earlier run left under this name, so a later existence test speaks for the
    // current call alone.
    std::string path(const char* name) const {
        const fs::path path = m_dir / name;
        std::error_code ignored;
        fs::remove(path, ignored);
        return path.string();
    }

private:
    fs::path m_dir;
};

const Scratch& scratch() {
    // Built on first use and destroyed at normal exit; a trap skips the destructor, so the folder
    // and its files stay on disk.
    static const Scratch instance;
    return instance;
}

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both views point into the fuzzer's buffer and own nothing, so they must not outlive the call.
struct TwoFiles {
    ByteView origin;
    ByteView input;
};

TwoFiles split(const uint8_t* data, size_t size) {
    if (size < 2) {
        return {{}, ByteView(data, size)};
    }
    const size_t wanted = (size_t{data[0]} << 8) | data[1];
    const ByteView rest(data + 2, size - 2);
    // Clamping makes any length usable: with 20 bytes after the prefix, 00 05 gives 5 and 15,
    // while FF FF gives 20 and an empty input.
    const size_t origin_size = std::min(wanted, rest.size());
    return {rest.first(origin_size), rest.subspan(origin_size)};
}

bool starts_with(ByteView bytes, ByteView prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool ends_with(ByteView bytes, ByteView suffix) {
    // The size test must come first, or the subtraction would step before the start of bytes.
    return bytes.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), bytes.end() - suffix.size());
}

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

int fuzz_add_png_info(const uint8_t* data, size_t size) {
    const auto [origin, input] = split(data, size);
    const std::string origin_path = scratch().write("origin.png", origin);
    const std::string input_path = scratch().write("in.png", input);
    const std::string output_path = scratch().path("out.png");
    if (TESSELO::add_png_info(origin_path.c_str(), input_path.c_str(), output_path.c_str()) == 0) {
        // The input's header, then whole chunks of the origin, then the rest of the input.
        const Bytes out = read_bytes(output_path);
        // 33 is the 8-byte PNG signature plus the 25-byte IHDR chunk. Testing sizes first keeps
        // first(33) in range and the subtraction below from wrapping.
        check(input.size() >= 33 && out.size() >= input.size());
        check(starts_with(out, input.first(33)) && ends_with(out, input.subspan(33)));
        check(out.size() - input.size() <= origin.size());
    } else {
        check(!std::filesystem::exists(output_path));
    }
    return 0;
}

int fuzz_remove_png_info(const uint8_t* data, size_t size) {
    const std::string input_path = scratch().write("in.png", ByteView(data, size));
    const std::string output_path = scratch().path("out.png");
    if (TESSELO::remove_png_info(input_path.c_str(), output_path.c_str()) == 0) {
        const Bytes out = read_bytes(output_path);
        // Chunks are only dropped, never added, and the header always stays.
        check(out.size() <= size && out.size() >= 33 + 12);
        // The sizes checked above give 45 <= out.size() <= size, so both sides hold 33 bytes to
        // compare.
        check(std::equal(out.begin(), out.begin() + 33, data));
    } else {
        check(!std::filesystem::exists(output_path));
    }
    return 0;
}

int fuzz_add_jpeg_info(const uint8_t* data, size_t size) {
    const auto [origin, input] = split(data, size);
    const std::string origin_path = scratch().write("origin.jpg", origin);
    const std::string input_path = scratch().write("in.jpg", input);
    const std::string output_path = scratch().path("out.jpg");
    if (TESSELO::add_jpeg_info(origin_path.c_str(), input_path.c_str(), output_path.c_str()) == 0) {
        // At most the origin's profile is added; the start of image and the tail stay the input's.
        const Bytes out = read_bytes(output_path);
        // An upper bound only: an input of 100 bytes and an origin of 60 allow up to 160.
        check(out.size() <= input.size() + origin.size());
        check(starts_with(out, input.first(2)));
    } else {
        check(!std::filesystem::exists(output_path));
    }
    return 0;
}
