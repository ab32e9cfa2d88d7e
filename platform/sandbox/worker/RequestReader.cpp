/*
 * Turns one request packet and its file descriptors into a Work whose spans point at mapped
 * memory. read() drops the previous request's own mappings, checks the header, takes in newly
 * handed kept buffers, then has locate() resolve the input and the output. Kept buffers stay
 * mapped from one request to the next, while a mapping made for a single request lasts until
 * finish() or the next read().
 */
#include "RequestReader.h"

#include "FileBytes.h"

#include <sys/mman.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace sandbox::worker {

namespace {

// Maps `bytes` of `fd` shared, for writing too when `writable`; sets `status` when it cannot.
std::uint8_t* mapShared(int fd, std::size_t bytes, bool writable, Status& status) {
    void* mapped = ::mmap(nullptr, bytes, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        status = errno == ENOMEM ? Status::OutOfMemory : Status::BadRequest;
        return nullptr;
    }
    return static_cast<std::uint8_t*>(mapped);
}

} // namespace

RequestReader::~RequestReader() {
    finish();
    // Kept buffers outlive finish(), so they are unmapped here, or in read() when a new one takes
    // their number.
    for (Mapping& kept : m_kept) {
        if (kept.bytes)
            ::munmap(kept.bytes, kept.size);
    }
}

void RequestReader::finish() {
    // Each mapping is cleared once unmapped, so calling this again does nothing.
    for (Mapping* own : {&m_input, &m_output}) {
        if (own->bytes)
            ::munmap(own->bytes, own->size);
        *own = {};
    }
}

std::span<std::uint8_t> RequestReader::kept(std::uint32_t index) const {
    if (index >= m_kept.size() || !m_kept[index].bytes)
        return {};
    return {m_kept[index].bytes, m_kept[index].size};
}

std::optional<std::span<std::uint8_t>> RequestReader::locate(const protocol::Extent& extent, int file,
                                                             bool writable, Mapping& mapping,
                                                             Status& status) {
    // Every refusal below answers BadRequest unless mapShared() replaces it with OutOfMemory.
    status = Status::BadRequest;
    switch (extent.place) {
    case protocol::Place::None:
        if (extent.bytes != 0 || extent.offset != 0 || extent.kept != 0)
            return std::nullopt;
        return std::span<std::uint8_t>();
    case protocol::Place::Kept: {
        const std::span<std::uint8_t> buffer = kept(extent.kept);
        // The offset is checked first so that the subtraction can't wrap, as adding offset and
        // bytes could. In a buffer of 4096 with offset 4000, 96 bytes fit and 97 are refused.
        if (buffer.empty() || extent.offset > buffer.size() || extent.bytes > buffer.size() - extent.offset)
            return std::nullopt;
        return buffer.subspan(std::size_t(extent.offset), std::size_t(extent.bytes));
    }
    case protocol::Place::File: {
        // A file is taken whole or not at all: touching mapped pages past a file's end would raise
        // SIGBUS.
        if (extent.bytes == 0 || extent.offset != 0 || extent.kept != 0 || fileBytes(file) != extent.bytes)
            return std::nullopt;
        std::uint8_t* bytes = mapShared(file, std::size_t(extent.bytes), writable, status);
        if (!bytes)
            return std::nullopt;
        mapping = {bytes, std::size_t(extent.bytes)};
        return std::span<std::uint8_t>(bytes, mapping.size);
    }
    }
    return std::nullopt;
}

RequestReader::Read RequestReader::read(std::span<const std::uint8_t> packet, bool truncated,
                                        std::span<const int> fds) {
    finish();
    Read result;
    protocol::Request header;
    if (truncated || packet.size() < sizeof header)
        return result;
    std::memcpy(&header, packet.data(), sizeof header);
    if (header.magic != protocol::kRequestMagic)
        return result;
    // Set before the remaining checks, so that a request refused by them still carries its serial.
    result.serial = header.serial;
    if (header.parameterBytes > protocol::kMaxParameterBytes ||
        packet.size() != sizeof header + header.parameterBytes ||
        (header.handedKept >> protocol::kKeptBuffers))
        return result;
    const bool inputFile = header.input.place == protocol::Place::File;
    const bool outputFile = header.output.place == protocol::Place::File;
    // Descriptors come in a fixed order: kept buffers by rising number, then input, then output.
    // With handedKept 0b101, a File input and no output, exactly three are expected; this exact
    // count keeps every fds index below in range.
    const std::size_t handed = std::size_t(std::popcount(header.handedKept));
    if (fds.size() != handed + std::size_t(inputFile) + std::size_t(outputFile))
        return result;

    // The kept buffers handed over now, each in place of any earlier one of its number.
    std::size_t next = 0;
    for (std::uint32_t index = 0; index < protocol::kKeptBuffers; ++index) {
        if (!(header.handedKept & (1u << index)))
            continue;
        const int fd = fds[next++];
        const std::size_t size = fileBytes(fd);
        if (size == 0)
            return result;
        std::uint8_t* bytes = mapShared(fd, size, true, result.status);
        if (!bytes)
            return result;
        // The old buffer goes only once the new one is mapped, so a failed mapping leaves it
        // usable.
        if (m_kept[index].bytes)
            ::munmap(m_kept[index].bytes, m_kept[index].size);
        m_kept[index] = {bytes, size};
    }

    Status status = Status::BadRequest;
    const auto input = locate(header.input, inputFile ? fds[next++] : -1, false, m_input, status);
    if (!input) {
        result.status = status;
        return result;
    }
    const auto output = locate(header.output, outputFile ? fds[next] : -1, true, m_output, status);
    if (!output) {
        result.status = status;
        return result;
    }
    // An input and an output in one buffer may not overlap: the output's room is written into.
    if (header.input.place == protocol::Place::Kept && header.output.place == protocol::Place::Kept &&
        header.input.kept == header.output.kept && !input->empty() && !output->empty() &&
        input->data() < output->data() + output->size() && output->data() < input->data() + input->size())
        return result;

    result.work.kind = Kind(header.kind);
    // This is a view into the packet, which must outlive the Work.
    result.work.parameters = packet.subspan(sizeof header);
    result.work.input = *input;
    result.work.output = *output;
    // Only a File output counts as fresh; a Kept one may hold earlier results.
    result.work.outputIsZero = outputFile;
    result.status = Status::Done;
    return result;
}

} // namespace sandbox::worker
