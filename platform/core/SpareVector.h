#pragma once
// The memory of a large vector a path needs at each call (an edit's list of the events it moves,
// tens of megabytes for a long track), kept on the thread for the next call: memory taken fresh
// is faulted in page by page at every call, which costs more than the work done in it.
//   kiv::CSpareVector<T> v;  v->push_back(...);  (given back when v goes)
// or TakeSpareVector and GiveSpareVector where the vector outlives a scope. One vector is kept
// per element type and thread, up to kMostSpareBytes.
#include <cstddef>
#include <utility>
#include <vector>

namespace kiv {

inline constexpr std::size_t kMostSpareBytes = std::size_t(32) << 20;

template <typename T>
std::vector<T>& SpareVectorOf()
{
    static thread_local std::vector<T> spare;
    return spare;
}

// Empty, with the memory the last vector given back had.
template <typename T>
std::vector<T> TakeSpareVector()
{
    std::vector<T> taken = std::move(SpareVectorOf<T>());
    SpareVectorOf<T>() = std::vector<T>();
    taken.clear();
    return taken;
}

template <typename T>
void GiveSpareVector(std::vector<T>&& used)
{
    std::vector<T>& spare = SpareVectorOf<T>();
    if (used.capacity() > spare.capacity() && used.capacity() * sizeof(T) <= kMostSpareBytes)
        spare = std::move(used);
}

// A vector with the spare memory for the length of a scope.
template <typename T>
class CSpareVector {
public:
    CSpareVector() : m_vector(TakeSpareVector<T>()) {}
    ~CSpareVector() { GiveSpareVector(std::move(m_vector)); }
    CSpareVector(const CSpareVector&) = delete;
    CSpareVector& operator=(const CSpareVector&) = delete;
    std::vector<T>& operator*() { return m_vector; }
    std::vector<T>* operator->() { return &m_vector; }
    const std::vector<T>& operator*() const { return m_vector; }
    const std::vector<T>* operator->() const { return &m_vector; }

private:
    std::vector<T> m_vector;
};

}  // namespace kiv
