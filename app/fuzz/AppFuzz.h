#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry points of the app's readers of outside data. Each returns 0 and aborts on a broken promise.
// The material records from the resource host: the template list, the template document (default.json),
// the shape, sticker, background, filter and font lists.
int fuzz_material_records(const uint8_t* data, size_t size);
