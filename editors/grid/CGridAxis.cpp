#include "CGridAxis.h"

#include <algorithm>

void CGridAxis::Rebuild()
{
    const std::size_t n = m_sizes.size();
    m_tree.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_sizes[i - 1];
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
    m_step = 1;
    while (std::size_t(m_step) * 2 <= n)
        m_step *= 2;
}

void CGridAxis::Resize(int count, int size)
{
    const std::size_t old = m_sizes.size();
    const std::size_t now = std::size_t(std::max(count, 0));
    m_sizes.resize(now, std::max(size, 0));
    // A list that gains or loses a row keeps the sums it has: each entry of the tree covers only
    // entries up to its own, so those kept stay right and each new one sums what it covers.
    constexpr std::size_t kFewEntries = 64;
    if (m_tree.size() != old + 1 || now + kFewEntries < old || now > old + kFewEntries) {
        Rebuild();
        return;
    }
    m_tree.resize(now + 1);
    for (std::size_t i = old + 1; i <= now; ++i)
        m_tree[i] = m_sizes[i - 1] + Before(int(i - 1)) - Before(int(i - (i & (~i + 1))));
    m_step = 1;
    while (std::size_t(m_step) * 2 <= now)
        m_step *= 2;
}

void CGridAxis::Set(int i, int size)
{
    if (i < 0 || i >= Count())
        return;
    size = std::max(size, 0);
    const std::int64_t delta = std::int64_t(size) - m_sizes[std::size_t(i)];
    m_sizes[std::size_t(i)] = size;
    for (std::size_t k = std::size_t(i) + 1; k < m_tree.size(); k += k & (~k + 1))
        m_tree[k] += delta;
}

void CGridAxis::Erase(int i)
{
    if (i < 0 || i >= Count())
        return;
    m_sizes.erase(m_sizes.begin() + i);
    Rebuild();
}

void CGridAxis::Permute(const std::vector<int>& order)
{
    std::vector<int> sizes(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sizes[i] = m_sizes[std::size_t(order[i])];
    m_sizes = std::move(sizes);
    Rebuild();
}

std::int64_t CGridAxis::Before(int i) const
{
    std::int64_t sum = 0;
    for (std::size_t k = std::size_t(std::clamp(i, 0, Count())); k > 0; k -= k & (~k + 1))
        sum += m_tree[k];
    return sum;
}

int CGridAxis::Descend(std::int64_t offset) const
{
    // The largest prefix length p with Before(p) <= offset; the answer is p + 1.
    std::size_t p = 0;
    std::int64_t sum = 0;
    for (std::size_t step = std::size_t(m_step); step > 0 && !m_sizes.empty(); step /= 2) {
        const std::size_t next = p + step;
        if (next < m_tree.size() && sum + m_tree[next] <= offset) {
            p = next;
            sum += m_tree[next];
        }
    }
    return int(p) + 1;
}

int CGridAxis::IndexAt(std::int64_t offset) const
{
    if (offset < 0)
        return -1;
    return std::min(Descend(offset) - 1, Count());
}

int CGridAxis::FirstAtOrAfter(std::int64_t offset) const
{
    if (offset <= 0)
        return 0;
    // The first p with Before(p) >= offset is the first with Before(p) > offset - 1.
    return std::min(Descend(offset - 1), Count());
}

int CGridAxis::NextShown(int i) const
{
    if (i + 1 >= Count())
        return -1;
    const int next = IndexAt(Before(i + 1));
    return next < Count() ? next : -1;
}

int CGridAxis::PreviousShown(int i, int floor) const
{
    floor = std::max(floor, 0);
    i = std::min(i, Count());
    if (i <= floor)
        return -1;
    const std::int64_t edge = Before(i);
    if (edge <= Before(floor))
        return -1;  // nothing shown between the floor and i
    return IndexAt(edge - 1);
}
