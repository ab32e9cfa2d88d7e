// Requests as the worker reads them (sandbox/worker/RequestReader.h): a few packets in turn, each with the
// memory files it carries, through one reader (so that kept buffers handed by one packet are named by the
// next). Whatever a packet says, the reader maps only what the files hold: the input and output it finds
// lie inside what was mapped, are the sizes the packet asked for, never overlap, and are read and written
// whole here. The input is a list of records: the number of descriptors, a size for each (chosen from a
// table), a flags byte (bit 0: the packet came truncated), a 16-bit length and the packet.
#include "PlatformFuzz.h"

#include "Protocol.h"
#include "RequestReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

namespace protocol = sandbox::protocol;

// The sizes a descriptor's file may have: none, small, page-sized, the exchange area's, and a few odd ones.
constexpr std::size_t kFileSizes[] = {0, 1, 7, 64, 4096, 4097, 65536, protocol::kAreaBytes};
constexpr int kMaxRecords = 4;

// Reads a byte of `data` at `at`, moving on; 0 past its end.
std::uint8_t next(std::span<const std::uint8_t> data, std::size_t& at) {
    return at < data.size() ? data[at++] : 0;
}

} // namespace

int fuzz_worker_request(const uint8_t* data, size_t size) {
    static_assert(sizeof(protocol::Request) == 72, "the seeds (make_seeds.py) lay a request out in 72 bytes");
    const std::span<const std::uint8_t> bytes(data, size);
    sandbox::worker::RequestReader reader;
    std::size_t at = 0;
    for (int record = 0; record < kMaxRecords && at < bytes.size(); ++record) {
        const std::size_t count = next(bytes, at) % (protocol::kMaxDescriptors + 2);
        std::vector<int> fds;
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
            if (fd < 0)
                std::abort();
            if (::ftruncate(fd, off_t(kFileSizes[next(bytes, at) % std::size(kFileSizes)])) != 0)
                std::abort();
            fds.push_back(fd);
        }
        const bool truncated = next(bytes, at) & 1;
        std::size_t length = next(bytes, at);
        length |= std::size_t(next(bytes, at)) << 8;
        const std::span<const std::uint8_t> packet = bytes.subspan(at, std::min(length, bytes.size() - at));
        at += packet.size();

        const auto read = reader.read(packet, truncated, fds);
        if (read.status == protocol::Status::Done) {
            protocol::Request header;
            if (packet.size() < sizeof header)
                std::abort();
            std::memcpy(&header, packet.data(), sizeof header);
            const auto& work = read.work;
            if (work.input.size() != header.input.bytes || work.output.size() != header.output.bytes ||
                work.parameters.size() != header.parameterBytes ||
                work.parameters.size() > protocol::kMaxParameterBytes)
                std::abort();
            if (!work.input.empty() && !work.output.empty() &&
                work.input.data() < work.output.data() + work.output.size() &&
                work.output.data() < work.input.data() + work.input.size())
                std::abort();
            // Every byte is there: a mapping shorter than it says ends the fuzzer here.
            unsigned sum = 0;
            for (const std::uint8_t byte : work.input)
                sum += byte;
            std::fill(work.output.begin(), work.output.end(), std::uint8_t(sum));
        }
        reader.finish();
        for (const int fd : fds)
            ::close(fd);
    }
    return 0;
}
