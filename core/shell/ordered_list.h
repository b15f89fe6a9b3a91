// The ordered list with a cursor that the quad list and the layer list share.
//
// Elements are created zero-filled. add() inserts after the current element
// and makes the new one current. An iteration starts before the first
// element (rewind) and steps with next(); removing the current element makes
// the previous one current, so the iteration carries on with the element
// after the removed one. When next() runs off the end the cursor stays on the
// last element, so an add() after a full pass appends.
#pragma once

#include <cstddef>

namespace cw {

template <class T>
class OrderedList {
public:
    OrderedList() { head_.prev = head_.next = &head_; }
    ~OrderedList() { clear(); }
    OrderedList(const OrderedList&) = delete;
    OrderedList& operator=(const OrderedList&) = delete;

    // Inserts a zero-filled element after the current one; it becomes current.
    T& add() {
        Node* node = new Node{};
        node->prev = current_;
        node->next = current_->next;
        current_->next->prev = node;
        current_->next = node;
        current_ = node;
        ++size_;
        return node->value;
    }

    // Puts the cursor before the first element.
    void rewind() { current_ = &head_; }

    // Moves to the next element and returns it; nullptr past the end (the
    // cursor then stays on the last element).
    T* next() {
        if (current_->next == &head_) return nullptr;
        current_ = current_->next;
        return &current_->value;
    }

    // The current element, or nullptr when the cursor is before the first.
    T* current() { return current_ == &head_ ? nullptr : &current_->value; }

    // Removes the current element; the previous one becomes current.
    void remove_current() {
        if (current_ == &head_) return;
        Node* node = current_;
        current_ = node->prev;
        node->prev->next = node->next;
        node->next->prev = node->prev;
        delete node;
        --size_;
    }

    // Frees every element.
    void clear() {
        Node* node = head_.next;
        while (node != &head_) {
            Node* following = node->next;
            delete node;
            node = following;
        }
        head_.prev = head_.next = current_ = &head_;
        size_ = 0;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Plain iteration that leaves the cursor alone (for readers and tests).
    template <class F>
    void for_each(F&& f) const {
        for (const Node* node = head_.next; node != &head_; node = node->next) f(node->value);
    }

private:
    struct Node {
        T value{};
        Node* prev = nullptr;
        Node* next = nullptr;
    };
    Node head_{};
    Node* current_ = &head_;
    std::size_t size_ = 0;
};

}  // namespace cw
