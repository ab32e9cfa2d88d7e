#pragma once

#include <core/Logger.h>
#include <core/UUID.h>

#include <memory>
#include <string>
#include <utility>

namespace cutout {

// One node of a doubly linked list: the list owns its nodes through `next`, a node sees the one
// before it through the weak `previous`. A node's identity is its uuid, made when it is created.
template <typename T> class ListNode {
public:
    explicit ListNode(T value) : value(std::move(value)), uuid(core::UUID().uuidString()) {}
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    // Frees the chain after this node one node at a time (a long chain would overflow the stack
    // if each node freed the next), stopping at a node that is still held elsewhere.
    ~ListNode() {
        auto chain = std::move(next);
        while (chain && chain.use_count() == 1) {
            auto after = std::move(chain->next);
            chain = std::move(after);
        }
        core::Logger::debug("ListNode deinit");
    }

    bool operator==(const ListNode& other) const { return uuid == other.uuid; }

    T value;
    std::weak_ptr<ListNode> previous;
    std::shared_ptr<ListNode> next;
    std::string uuid;
};

} // namespace cutout
