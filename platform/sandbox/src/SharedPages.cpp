#include <sandbox/SharedPages.h>

#include <sys/mman.h>

namespace sandbox {

std::shared_ptr<const SharedPages> SharedPages::map(int file, std::size_t bytes) {
    if (bytes == 0)
        return nullptr;
    // Every page mapped in one call: faulting a large picture in a page at a time costs as much as copying
    // it on a virtual machine.
    void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, file, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    return std::shared_ptr<const SharedPages>(
        new SharedPages(static_cast<const std::uint8_t*>(mapped), bytes));
}

SharedPages::~SharedPages() {
    ::munmap(const_cast<std::uint8_t*>(m_bytes), m_size);
}

} // namespace sandbox
