#pragma once

#include <tesselo/export.h>

namespace TESSELO {

// Carry an image file's colour profile (and, for PNG, its EXIF block) over to a re-encoded file at
// the byte level, without decoding pixels. The origin holds the wanted metadata, the input is the
// produced file, and the output is written anew; it must not be the origin or the input. Each returns
// 0, or -1 after logging one line (two when the input is malformed). Lengths read from the files are
// never trusted beyond the files' ends.

// Output: the input's signature and IHDR, then the origin's eXIf chunk when the input has none, then
// its iCCP chunk when the input has none, then the rest of the input. Only chunks before the origin's
// first IDAT or IEND count.
TESSELO_API int add_png_info(const char* origin_path, const char* input_path, const char* output_path);

// Output: the input up to the end of its IEND chunk, without any iCCP chunk.
TESSELO_API int remove_png_info(const char* input_path, const char* output_path);

// Output: the input with the origin's ICC profile segments (APP2 "ICC_PROFILE") in place of its own,
// or, when it has none, right after the first segment following the start of image. An origin
// without a profile gives a copy of the input.
TESSELO_API int add_jpeg_info(const char* origin_path, const char* input_path, const char* output_path);

} // namespace TESSELO
