// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>

// Up to `Capacity` values kept in place: no heap, so the stepping thread may read and copy
// one freely.  A value past the capacity is a fault in the program: it stops at compile
// time in a constant, and aborts at run time.
template<typename T, std::size_t Capacity>
class BoundedArray
{
public:
    constexpr BoundedArray() = default;
    constexpr BoundedArray(std::initializer_list<T> items)
    {
        for (const T &item : items)
            push_back(item);
    }

    static constexpr std::size_t capacity() { return Capacity; }
    constexpr std::size_t size() const { return m_size; }
    constexpr bool empty() const { return m_size == 0; }
    constexpr bool full() const { return m_size == Capacity; }

    constexpr void push_back(const T &item)
    {
        if (m_size == Capacity)
            overflow();
        m_items[m_size++] = item;
    }
    // Grown with default values, or cut short.
    constexpr void resize(std::size_t size)
    {
        if (size > Capacity)
            overflow();
        for (std::size_t i = m_size; i < size; ++i)
            m_items[i] = T{};
        m_size = size;
    }
    constexpr void clear() { m_size = 0; }

    constexpr T &operator[](std::size_t i) { return m_items[i]; }
    constexpr const T &operator[](std::size_t i) const { return m_items[i]; }
    constexpr T *begin() { return m_items.data(); }
    constexpr T *end() { return m_items.data() + m_size; }
    constexpr const T *begin() const { return m_items.data(); }
    constexpr const T *end() const { return m_items.data() + m_size; }
    constexpr T &back() { return m_items[m_size - 1]; }
    constexpr const T &back() const { return m_items[m_size - 1]; }

    constexpr bool contains(const T &item) const
    {
        for (const T &mine : *this)
            if (mine == item)
                return true;
        return false;
    }

    friend constexpr bool operator==(const BoundedArray &a, const BoundedArray &b)
    {
        return equal(a, b.begin(), b.size());
    }
    // Against a plain array of the same values: {1, 2, 4} is the same as std::array{1, 2, 4}.
    template<typename U, std::size_t N>
    friend constexpr bool operator==(const BoundedArray &a, const std::array<U, N> &b)
    {
        return equal(a, b.data(), N);
    }

private:
    template<typename U>
    static constexpr bool equal(const BoundedArray &a, const U *b, std::size_t n)
    {
        if (a.size() != n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!(a[i] == b[i]))
                return false;
        return true;
    }
    // Not constexpr: reached while making a constant, it stops the compiler.
    [[noreturn]] static void overflow() { std::abort(); }

    std::array<T, Capacity> m_items{};
    std::size_t m_size = 0;
};
