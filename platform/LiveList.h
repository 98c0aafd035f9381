// platform/LiveList.h — the components a service advances each frame. A component may join or leave
// while the service walks the list (a completion callback enabling or disabling others): leavers
// become holes that are closed after the walk, joiners wait for the next one.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace lanehop {

template <typename T>
class LiveList {
public:
    void Add(T* item) { items_.push_back(item); }
    void Remove(T* item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it == items_.end()) return;
        *it = nullptr;
        holes_ = true;
        Compact();
    }
    template <typename Fn>
    void ForEach(Fn&& fn) {
        ++walking_;
        for (std::size_t i = 0, n = items_.size(); i < n; ++i)
            if (T* item = items_[i]) fn(*item);
        --walking_;
        Compact();
    }
    std::size_t size() const { return items_.size(); }

private:
    void Compact() {
        if (walking_ > 0 || !holes_) return;
        items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
        holes_ = false;
    }
    std::vector<T*> items_;
    int walking_ = 0;
    bool holes_ = false;
};

}  // namespace lanehop
