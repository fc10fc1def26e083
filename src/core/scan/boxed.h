#pragma once

#include <memory>

namespace kestrix {

// A value held on the heap only once it is set: copies are deep, an empty box reads as T{}.
// Keeps rarely filled parts of a file record (music tags) out of the record itself.
template <class T> class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& other) : FValue(other.FValue ? std::make_unique<T>(*other.FValue) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other)
            FValue = other.FValue ? std::make_unique<T>(*other.FValue) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(T value) {
        FValue = std::make_unique<T>(std::move(value));
        return *this;
    }

    const T& get() const { return FValue ? *FValue : empty(); }
    const T* operator->() const { return &get(); }
    T& edit() {
        if (!FValue)
            FValue = std::make_unique<T>();
        return *FValue;
    }
    bool isSet() const { return FValue != nullptr; }

private:
    static const T& empty() {
        static const T value{};
        return value;
    }
    std::unique_ptr<T> FValue;
};

} // namespace kestrix
