#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry points of the platform's parsers of outside data. Each returns 0 and aborts on a broken
// promise (a file written outside its folder, a path joined outside its base).
int fuzz_png_decode(const uint8_t* data, size_t size);
int fuzz_jpeg_decode(const uint8_t* data, size_t size);
int fuzz_webp_decode(const uint8_t* data, size_t size);
int fuzz_gif_decode(const uint8_t* data, size_t size);
int fuzz_svg_decode(const uint8_t* data, size_t size);
// The SVG allowlist check, then a drawing at 512 × 512 of what passes.
int fuzz_svg_draw(const uint8_t* data, size_t size);
int fuzz_json(const uint8_t* data, size_t size);
int fuzz_property_list(const uint8_t* data, size_t size);
int fuzz_strings_table(const uint8_t* data, size_t size);
int fuzz_zip_extract(const uint8_t* data, size_t size);
int fuzz_safe_join(const uint8_t* data, size_t size);
int fuzz_image_probe(const uint8_t* data, size_t size);
// The first three bytes choose the target size and fit; the rest is the file.
int fuzz_decode_target(const uint8_t* data, size_t size);
// The whole reply of the storage to a result download: status line, header fields and body.
int fuzz_storage_download(const uint8_t* data, size_t size);
// A HEIF file (HEIC, AVIF): the container's own reader and the plans of a decode, then the header probe of
// the same bytes.
int fuzz_heif_container(const uint8_t* data, size_t size);
// An EXIF block (a TIFF structure), read alone and carried by a JPEG.
int fuzz_exif(const uint8_t* data, size_t size);
// Requests as the sandboxed worker reads them: packets and the memory files they carry, in turn.
int fuzz_worker_request(const uint8_t* data, size_t size);
// The check an animation file from outside the app passes before the worker's renderer sees it.
int fuzz_animation_check(const uint8_t* data, size_t size);
// The requests of an animation session as the worker's handlers read them (the first byte picks the kind,
// the next four the output's room, the rest are the parameters).
int fuzz_animation_requests(const uint8_t* data, size_t size);
// A downloaded font: sanitized in a process of its own and tried in the sandboxed worker.
int fuzz_font_check(const uint8_t* data, size_t size);
