#pragma once

#include <functional>
#include <string>

namespace core::detail {

// What a DispatchQueue handle points at: the main queue, the global pool or a serial queue.
class QueueImpl {
public:
    explicit QueueImpl(std::string label) : m_label(std::move(label)) {}
    virtual ~QueueImpl() = default;

    const std::string& label() const { return m_label; }

    virtual void enqueue(std::function<void()> work) = 0;
    virtual bool isCurrent() const = 0;
    // Runs `work` on the queue and blocks until it finished, rethrowing what it threw.
    virtual void runSync(const std::function<void()>& work);

private:
    std::string m_label;
};

} // namespace core::detail
