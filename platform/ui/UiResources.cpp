/*
 * Keeps one process-wide set of hash maps, separate for each kind of resource, which the Register
 * calls fill and the Find calls read. Registering an id again replaces its entry. Spans and SVG
 * pointers are stored as they are, not copied, so the data behind them must outlive the lookups.
 */
#include "UiResources.h"

#include <unordered_map>

namespace {

struct Tables {
    std::unordered_map<UINT, std::span<const SMenuItem>> menus;
    std::unordered_map<UINT, std::span<const ACCEL>> accels;
    std::unordered_map<UINT, SToolBarResource> toolbars;
    std::unordered_map<UINT, SBitmapResource> bitmaps;
    std::unordered_map<UINT, SCursorResource> cursors;
    std::unordered_map<UINT, SBitmapResource> icons;
};

Tables& Get()
{
    // Built on first use, so a registration made during static initialisation finds the maps
    // ready.
    static Tables tables;
    return tables;
}

}  // namespace

namespace kiv {

void RegisterMenu(UINT id, std::span<const SMenuItem> items) { Get().menus[id] = items; }
void RegisterAccelerators(UINT id, std::span<const ACCEL> table) { Get().accels[id] = table; }
void RegisterToolBar(UINT id, const SToolBarResource& toolbar) { Get().toolbars[id] = toolbar; }
void RegisterBitmap(UINT id, const SBitmapResource& bitmap) { Get().bitmaps[id] = bitmap; }
void RegisterCursor(UINT id, const SCursorResource& cursor) { Get().cursors[id] = cursor; }
void RegisterIcon(UINT id, const SBitmapResource& icon) { Get().icons[id] = icon; }

std::span<const SMenuItem> FindMenu(UINT id)
{
    auto it = Get().menus.find(id);
    return it == Get().menus.end() ? std::span<const SMenuItem>() : it->second;
}

std::span<const ACCEL> FindAccelerators(UINT id)
{
    auto it = Get().accels.find(id);
    return it == Get().accels.end() ? std::span<const ACCEL>() : it->second;
}

// Null for an unknown id. The pointer leads into the map: registering other ids leaves it valid,
// as unordered_map does not move its elements, but registering this id again changes what it
// shows.
const SToolBarResource* FindToolBar(UINT id)
{
    auto it = Get().toolbars.find(id);
    return it == Get().toolbars.end() ? nullptr : &it->second;
}

const SBitmapResource* FindBitmap(UINT id)
{
    auto it = Get().bitmaps.find(id);
    return it == Get().bitmaps.end() ? nullptr : &it->second;
}

const SCursorResource* FindCursor(UINT id)
{
    auto it = Get().cursors.find(id);
    return it == Get().cursors.end() ? nullptr : &it->second;
}

const SBitmapResource* FindIcon(UINT id)
{
    auto it = Get().icons.find(id);
    return it == Get().icons.end() ? nullptr : &it->second;
}

}  // namespace kiv
