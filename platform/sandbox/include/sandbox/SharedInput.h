#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace sandbox {

class MemoryFile;

// An input made once and handed to several requests, of one worker or of several (a large font tried in
// shares): a memory file sealed against writing and any change of size, so that no worker can change what
// another reads. Each request that names it hands the worker the file alone, with no copy of its bytes,
// where an input of its own larger than the exchange area is written into a file of the request's own.
// Any thread.
class SharedInput {
public:
    // A copy of `bytes`; null when it cannot be made (or `bytes` is empty).
    static std::shared_ptr<const SharedInput> make(std::span<const std::uint8_t> bytes);
    // A copy of `parts`, one after another, written straight from each (a caller that would join them
    // first pays a copy of the whole); null when it cannot be made (or they are all empty).
    static std::shared_ptr<const SharedInput> joined(std::span<const std::span<const std::uint8_t>> parts);
    ~SharedInput();
    SharedInput(const SharedInput&) = delete;
    SharedInput& operator=(const SharedInput&) = delete;

    std::size_t size() const;
    int fd() const;

private:
    explicit SharedInput(std::unique_ptr<MemoryFile> file);

    std::unique_ptr<MemoryFile> m_file;
};

} // namespace sandbox
