// platform/Fifo.h — a first-in first-out queue on one vector: taking from the front moves a start
// index, and the storage is compacted in place before it would grow, so a queue that cycles (a
// pool's idle copies, the units in play) allocates nothing once it has held the most it will.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace lanehop {

template <typename T>
class Fifo {
public:
    bool empty() const { return head_ == items_.size(); }
    std::size_t size() const { return items_.size() - head_; }
    T& front() { return items_[head_]; }
    const T& front() const { return items_[head_]; }
    T& operator[](std::size_t i) { return items_[head_ + i]; }
    const T& operator[](std::size_t i) const { return items_[head_ + i]; }
    auto begin() { return items_.begin() + long(head_); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin() + long(head_); }
    auto end() const { return items_.end(); }

    void push_back(T value) {
        if (head_ > 0 && items_.size() == items_.capacity()) {
            items_.erase(items_.begin(), items_.begin() + long(head_));
            head_ = 0;
        }
        items_.push_back(std::move(value));
    }
    void pop_front() {
        items_[head_] = T();
        if (++head_ == items_.size()) clear();
    }
    void clear() {
        items_.clear();
        head_ = 0;
    }
    void reserve(std::size_t n) { items_.reserve(n); }

private:
    std::vector<T> items_;
    std::size_t head_ = 0;
};

}  // namespace lanehop
