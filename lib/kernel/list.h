/// An intrusive doubly linked list: no allocation, so interrupts may use it.
#pragma once

namespace kernel {

/// One membership of an object. It knows its neighbours, so it can leave any list by itself.
template <class T>
class ListNode {
public:
    constexpr explicit ListNode(T* owner) : owner_{owner} {}
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool linked() const { return next_ != this; }

    void unlink() {
        previous_->next_ = next_;
        next_->previous_ = previous_;
        previous_ = next_ = this;
    }

private:
    template <class>
    friend class List;

    T* owner_;
    ListNode* previous_ = this;
    ListNode* next_ = this;
};

template <class T>
class List {
public:
    using Node = ListNode<T>;

    bool empty() const { return !head_.linked(); }

    /// Null when the list is empty.
    T* front() const { return head_.next_->owner_; }

    T* pop_front() {
        T* const first = front();
        head_.next_->unlink();
        return first;
    }

    void push_back(Node& node) { insert_after(*head_.previous_, node); }

    /// Keeps the list sorted by `key(const T&)`, with equal keys in order of insertion.
    template <class Key>
    void insert_sorted(Node& node, Key key) {
        const auto own = key(*node.owner_);
        Node* place = head_.previous_;
        while (place != &head_ && key(*place->owner_) > own) place = place->previous_;
        insert_after(*place, node);
    }

    /// `visit(T&)` may unlink the element that it is given.
    template <class Visit>
    void for_each(Visit visit) const {
        for (Node* node = head_.next_; node != &head_;) {
            Node* const next = node->next_;
            visit(*node->owner_);
            node = next;
        }
    }

private:
    static void insert_after(Node& place, Node& node) {
        node.previous_ = &place;
        node.next_ = place.next_;
        place.next_->previous_ = &node;
        place.next_ = &node;
    }

    Node head_{nullptr};
};

} // namespace kernel
