#pragma once

#include "engine/Ref.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

// A list that retains what it holds and releases it when removed, cleared or destroyed.
// T is a pointer to a Ref subclass: Vector<Node*>.
template <typename T> class Vector {
  public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    Vector(const Vector& o) : data_(o.data_) { retainAll(); }
    Vector(Vector&& o) noexcept : data_(std::move(o.data_)) { o.data_.clear(); }
    ~Vector() { clear(); }
    Vector& operator=(const Vector& o) {
        if (this != &o) {
            Vector copy(o);
            swap(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& o) noexcept {
        if (this != &o) {
            clear();
            data_ = std::move(o.data_);
            o.data_.clear();
        }
        return *this;
    }
    void swap(Vector& o) noexcept { data_.swap(o.data_); }

    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }
    T at(std::size_t i) const { return data_.at(i); }
    T front() const { return data_.front(); }
    T back() const { return data_.back(); }
    bool contains(T object) const { return std::find(data_.begin(), data_.end(), object) != data_.end(); }
    // -1 when absent.
    long getIndex(T object) const {
        const auto it = std::find(data_.begin(), data_.end(), object);
        return it == data_.end() ? -1 : static_cast<long>(it - data_.begin());
    }

    void pushBack(T object) {
        if (object) object->retain();
        data_.push_back(object);
    }
    void insert(std::size_t index, T object) {
        if (object) object->retain();
        data_.insert(data_.begin() + static_cast<std::ptrdiff_t>(index), object);
    }
    void popBack() {
        T last = data_.back();
        data_.pop_back();
        if (last) last->release();
    }
    // Removes the first occurrence (every one when `removeAll`).
    void eraseObject(T object, bool removeAll = false) {
        for (auto it = data_.begin(); it != data_.end();) {
            if (*it == object) {
                it = data_.erase(it);
                if (object) object->release();
                if (!removeAll) return;
            } else {
                ++it;
            }
        }
    }
    // Removes every object for which `remove` is true, in one pass; the others keep their order.
    template <typename Predicate> void eraseIf(Predicate remove) {
        std::vector<T> removed;
        std::erase_if(data_, [&](T object) {
            if (!remove(object)) return false;
            removed.push_back(object);
            return true;
        });
        // Released once the list is whole again, for the same reason as in clear().
        for (T object : removed)
            if (object) object->release();
    }
    iterator erase(std::size_t index) {
        T object = data_.at(index);
        auto it = data_.erase(data_.begin() + static_cast<std::ptrdiff_t>(index));
        if (object) object->release();
        return it;
    }
    iterator erase(const_iterator position) {
        T object = *position;
        auto it = data_.erase(position);
        if (object) object->release();
        return it;
    }
    void replace(std::size_t index, T object) {
        if (object) object->retain();
        T old = data_.at(index);
        data_[index] = object;
        if (old) old->release();
    }
    void clear() {
        // Releasing may destroy objects that touch this list; empty it first.
        std::vector<T> old;
        old.swap(data_);
        for (T object : old)
            if (object) object->release();
    }
    void reserve(std::size_t n) { data_.reserve(n); }

    iterator begin() { return data_.begin(); }
    iterator end() { return data_.end(); }
    const_iterator begin() const { return data_.begin(); }
    const_iterator end() const { return data_.end(); }
    const std::vector<T>& data() const { return data_; }
    // For stable sorting in place; the set of elements must not change.
    std::vector<T>& dataForSorting() { return data_; }

  private:
    void retainAll() {
        for (T object : data_)
            if (object) object->retain();
    }

    std::vector<T> data_;
};

} // namespace engine
