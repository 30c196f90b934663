#pragma once
// A fixed array indexed 1..N, the way the controller numbers cells and sensors, so cell i is
// element [i] in code too. Value-initialised (all zero).
#include <QtGlobal>
#include <array>
#include <cstddef>

namespace vantorel {

template <typename T, int N>
struct OneBasedArray {
    std::array<T, N> items{};

    static constexpr int size() { return N; }
    T &operator[](int i)
    {
        Q_ASSERT(i >= 1 && i <= N);
        return items[std::size_t(i - 1)];
    }
    const T &operator[](int i) const
    {
        Q_ASSERT(i >= 1 && i <= N);
        return items[std::size_t(i - 1)];
    }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    bool operator==(const OneBasedArray &) const = default;
};

}  // namespace vantorel
