#pragma once
// The skin's bitmaps, shared: every skinned control asks the one cache (g_bitmapManager) for the
// bitmap of a resource id and gives it back when it takes another or goes. Two controls asking for
// the same id share one bitmap, which lives until the last of them has given it back. The
// bitmaps are drawn at twice their size (CBitmap::LoadBitmap with ratio 2), so that the skin
// stays sharp on a screen scaled by two. User-interface thread.
#include "CBitmap.h"
#include "CObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDC;

// One cache entry: the bitmap of a resource id and how many users hold it.
class CBitmapData : public CObject {
public:
    CBitmap m_bitmap;
    UINT m_nId = 0;
    std::uint32_t m_nReferences = 0;
};

class CBitmapManager {
public:
    CBitmapManager() = default;
    ~CBitmapManager();
    CBitmapManager(const CBitmapManager&) = delete;
    CBitmapManager& operator=(const CBitmapManager&) = delete;

    // The bitmap of the id (its low 16 bits name the resource), counting one more user; loaded on
    // the first request. An id without a resource gives a bitmap without a picture, which draws
    // nothing. Null when the count cannot grow.
    CBitmap* GetBitmap(UINT id);
    // One user less; the entry and its bitmap go with the last. A bitmap the cache does not know
    // is ignored.
    void ReleaseBitmap(CBitmap* bitmap);

    int GetEntryCount() const { return int(m_entries.size()); }
    // The users of the id's entry, 0 when there is none.
    std::uint32_t GetReferenceCount(UINT id) const;

private:
    std::vector<std::unique_ptr<CBitmapData>> m_entries;
};

extern CBitmapManager g_bitmapManager;

// The cache's bitmaps a control holds, by id: given back when it takes others and when it goes.
template <std::size_t N>
class CSkinBitmaps {
public:
    CSkinBitmaps() = default;
    ~CSkinBitmaps() { Release(); }
    CSkinBitmaps(const CSkinBitmaps&) = delete;
    CSkinBitmaps& operator=(const CSkinBitmaps&) = delete;

    void Release()
    {
        for (CBitmap*& bitmap : bitmaps) {
            g_bitmapManager.ReleaseBitmap(bitmap);
            bitmap = nullptr;
        }
    }
    // Gives back those held, then takes the bitmaps of the ids that are not 0.
    void Load()
    {
        Release();
        for (std::size_t i = 0; i < N; ++i)
            if (ids[i])
                bitmaps[i] = g_bitmapManager.GetBitmap(ids[i]);
    }

    UINT ids[N] = {};
    CBitmap* bitmaps[N] = {};
};

// Whether the bitmap has a picture to draw.
bool HasPicture(CBitmap* bitmap);

// Copies the bitmap into the rectangle of the context: unstretched, its top-left part covers the
// rectangle; stretched, the whole bitmap fills it. Nothing for a bitmap without a picture.
void DrawSkinBitmap(CDC* dc, CBitmap* bitmap, int left, int top, int right, int bottom, BOOL stretch);
