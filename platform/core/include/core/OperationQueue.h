#pragma once

#include <core/DispatchQueue.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace core {

// Runs operations one at a time, in the order added, on a worker thread of its own.
// cancelAllOperations() drops every operation that has not started; the running one finishes.
// Operations already added keep running after the queue object is destroyed, so an operation must
// not capture the owner of the queue by raw pointer (capture a weak_ptr). Any thread.
class OperationQueue {
public:
    explicit OperationQueue(std::string name = "OperationQueue");

    void addOperation(std::function<void()> operation);
    void cancelAllOperations();

    // Operations added and not yet finished (the running one included).
    std::size_t operationCount() const;
    // Blocks until every operation added so far has finished or been dropped. Not from an operation.
    void waitUntilAllOperationsAreFinished() const;

    // True when called from an operation of this queue.
    bool isCurrent() const { return m_queue.isCurrent(); }

private:
    struct State;
    std::shared_ptr<State> m_state;
    DispatchQueue m_queue;
};

} // namespace core
