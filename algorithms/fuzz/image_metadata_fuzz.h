#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry points of the image-file metadata routines. Each writes its input to temporary files,
// runs the routine on them and checks what a successful call must have written. The two-file routines
// take a 2-byte big-endian length, then that many bytes of origin, then the input file.
int fuzz_add_png_info(const uint8_t* data, size_t size);
int fuzz_remove_png_info(const uint8_t* data, size_t size);
int fuzz_add_jpeg_info(const uint8_t* data, size_t size);
