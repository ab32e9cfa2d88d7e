#pragma once

#include <cutout/ListNode.h>

#include <core/Logger.h>

#include <cstddef>
#include <memory>

namespace cutout {

// A linked list of ListNode, owned through its head; empty without one.
template <typename T> class LinkList {
public:
    using Node = ListNode<T>;

    LinkList() = default;
    LinkList(const LinkList&) = delete;
    LinkList& operator=(const LinkList&) = delete;
    ~LinkList() {
        head.reset();
        core::Logger::debug("LinkList deinit");
    }

    // The last node, reached along `next` from the head; null for an empty list.
    std::shared_ptr<Node> last() const {
        auto node = head;
        while (node && node->next)
            node = node->next;
        return node;
    }

    // The number of nodes reachable from the head.
    std::size_t count() const {
        std::size_t n = 0;
        for (auto* node = head.get(); node; node = node->next.get())
            ++n;
        return n;
    }

    // Puts `node` after the last node (or makes it the head).
    void append(const std::shared_ptr<Node>& node) {
        if (auto tail = last()) {
            tail->next = node;
            node->previous = tail;
        } else {
            head = node;
        }
    }

    std::shared_ptr<Node> head;
};

} // namespace cutout
