#pragma once

#include "JpegScanBudget.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gfx::codec {

// What libjpeg-turbo refuses of a JPEG's markers before it gives the picture's first row, and what the
// decoder refuses on top (JpegFrame::refusal), so that a header probe answers as a decode does. Fed the
// markers in the file's order from the one after the start of the image: up to the first scan header,
// and on to the end of the image when the picture is multi-scan (libjpeg reads every scan before the
// first row). What follows a single scan's data is read by libjpeg only after the last row.
//
// It refuses markers libjpeg does not take (DHP, EXP, JPGn, RESn, kinds of frame it does not decode),
// a second frame header, tables whose lengths or indexes libjpeg refuses, a scan naming a component the
// frame lacks, a scan that needs a table the file has not defined by then (Huffman tables are made up by
// libjpeg for a sequential picture that defines none in slots 0 and 1), a Huffman table libjpeg finds
// broken when a scan uses it, an interleaved scan of more than 10 blocks a unit, and progressive scan
// parameters outside libjpeg's (a DC band of coefficient 0 alone, AC bands of one component within 1 to
// 63, successive approximation by one bit, at most 13 bits left out).
class JpegHeaderRules {
public:
    // Whether `take` needs the body of a marker `code` (its frame, tables and scan headers).
    static bool readsBody(std::uint8_t code);

    // Takes the next marker: its code and, where `readsBody`, its whole body (after the length). Why the
    // file is refused, said as the end of "the file ...", or nothing.
    const char* take(std::uint8_t code, std::span<const std::uint8_t> body);

    // The frame, once its header was taken.
    const std::optional<JpegFrame>& frame() const { return m_frame; }
    // The components (indexes into the frame's) and band of the last scan taken.
    std::span<const int> scanComponents() const { return m_scanComponents; }
    int scanFirst() const { return m_scanFirst; }
    int scanLast() const { return m_scanLast; }
    int scans() const { return m_scans; }

private:
    static constexpr std::size_t kTables = 4;
    enum class Table : std::uint8_t { Missing, Valid, Broken };

    const char* takeFrame(std::uint8_t code, std::span<const std::uint8_t> body);
    const char* takeQuantisation(std::span<const std::uint8_t> body);
    const char* takeHuffman(std::span<const std::uint8_t> body);
    const char* takeScan(std::span<const std::uint8_t> body);

    std::optional<JpegFrame> m_frame;
    std::array<bool, kTables> m_quantisation{};
    std::array<Table, kTables> m_dcTables{};
    std::array<Table, kTables> m_acTables{};
    // Per component: whether a scan has taken its quantisation table (libjpeg keeps the first).
    std::vector<bool> m_quantisationTaken;
    std::vector<int> m_scanComponents;
    int m_scanFirst{0};
    int m_scanLast{0};
    int m_scans{0};
};

} // namespace gfx::codec
