#pragma once

// How the worker reads each request it receives (Protocol.h): the packet checked against itself and against
// the descriptors it carried, the kept buffers it hands over mapped (in place of earlier ones of their
// numbers) for the worker's life, its input and output found in them or in its own files, which are mapped
// until `finish`. Nothing in a request is taken on trust: a request that does not make sense is a
// BadRequest, and what is mapped is only what the descriptors' files hold.

#include "KindHandler.h"
#include "Protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sandbox::worker {

class RequestReader {
public:
    RequestReader() = default;
    // Unmaps the kept buffers.
    ~RequestReader();
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    struct Read {
        // BadRequest or OutOfMemory (a file too large to map under the limit), else Done.
        Status status{Status::BadRequest};
        // The serial to answer with (0 when the packet had none).
        std::uint32_t serial{0};
        Work work;
    };
    // Reads `packet` (its whole bytes; `truncated` when it or its descriptors did not fit what was read)
    // with `fds`, the descriptors it carried, which stay the caller's to close after `finish`.
    Read read(std::span<const std::uint8_t> packet, bool truncated, std::span<const int> fds);
    // Unmaps what the last request's own files mapped.
    void finish();

    // The kept buffer `index` as mapped here (empty when none is).
    std::span<std::uint8_t> kept(std::uint32_t index) const;

private:
    struct Mapping {
        std::uint8_t* bytes{nullptr};
        std::size_t size{0};
    };
    // Where `extent` lies, mapped: in a kept buffer, or in `file` (mapped into `mapping`, writable when
    // `writable`). Nothing when it does not make sense.
    std::optional<std::span<std::uint8_t>> locate(const protocol::Extent& extent, int file, bool writable,
                                                  Mapping& mapping, Status& status);

    std::array<Mapping, protocol::kKeptBuffers> m_kept{};
    Mapping m_input;
    Mapping m_output;
};

} // namespace sandbox::worker
