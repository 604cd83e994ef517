/*
 * Keeps one counted bitmap per resource id and copies bitmaps to the screen through a memory
 * context. Each GetBitmap that returned a bitmap needs one ReleaseBitmap; the entry goes when its
 * count reaches 0.
 */
#include "CBitmapManager.h"

#include "CDC.h"

#include <algorithm>
#include <limits>

CBitmapManager g_bitmapManager;

namespace {

// The skin is drawn for screens scaled up to two.
constexpr double kSkinPixelRatio = 2.0;

}  // namespace

CBitmapManager::~CBitmapManager() = default;

CBitmap* CBitmapManager::GetBitmap(UINT id)
{
    for (const auto& entry : m_entries) {
        if (entry->m_nId != id)
            continue;
        // A count that wrapped to 0 would let later releases free the bitmap under controls still
        // holding it.
        if (entry->m_nReferences == std::numeric_limits<std::uint32_t>::max())
            return nullptr;
        ++entry->m_nReferences;
        return &entry->m_bitmap;
    }
    auto entry = std::make_unique<CBitmapData>();
    entry->m_nId = id;
    // The whole id is the key but only its low 16 bits load, so ids differing above them get
    // separate entries.
    entry->m_bitmap.LoadBitmap(id & 0xFFFF, kSkinPixelRatio);  // a missing picture draws nothing
    entry->m_nReferences = 1;
    // Entries live on the heap, so bitmap pointers handed out stay valid when the vector grows or
    // closes a gap.
    m_entries.push_back(std::move(entry));
    return &m_entries.back()->m_bitmap;
}

void CBitmapManager::ReleaseBitmap(CBitmap* bitmap)
{
    // Null matches no entry, so CSkinBitmaps may release its empty places.
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [bitmap](const auto& e) { return &e->m_bitmap == bitmap; });
    if (it == m_entries.end())
        return;
    if (--(*it)->m_nReferences == 0)
        m_entries.erase(it);
}

std::uint32_t CBitmapManager::GetReferenceCount(UINT id) const
{
    for (const auto& entry : m_entries)
        if (entry->m_nId == id)
            return entry->m_nReferences;
    return 0;
}

bool HasPicture(CBitmap* bitmap) { return bitmap && bitmap->IsValid(); }

void DrawSkinBitmap(CDC* dc, CBitmap* bitmap, int left, int top, int right, int bottom, BOOL stretch)
{
    if (!dc || !HasPicture(bitmap))
        return;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return;
    CBitmap* before = memory.SelectObject(bitmap);
    const CSize size = bitmap->GetSize();
    if (stretch)
        dc->StretchBlt(left, top, right - left, bottom - top, &memory, 0, 0, size.cx, size.cy, SRCCOPY);
    else  // the bitmap's top-left part; what lies beyond the bitmap is left as it was
        dc->BitBlt(left, top, std::min(right - left, int(size.cx)), std::min(bottom - top, int(size.cy)), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(before);
}
