#pragma once
// Menus, accelerators and toolbars are tables keyed by a resource id, registered at start-up by
// the resources library and looked up by the frames (LoadFrame) and toolbars (LoadToolBar).
#include "WinUi.h"

#include <span>

// One menu entry. Depth 0 entries are the menu bar's pop-ups; an entry belongs to the nearest
// entry above it with a smaller depth. id 0 with no text is a separator; an entry followed by
// deeper ones is a pop-up. "\t" in the text separates the shortcut shown.
struct SMenuItem {
    int depth;
    UINT id;
    const char* text;
};

enum : BYTE { FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
struct ACCEL {
    BYTE fVirt;  // FVIRTKEY with FSHIFT / FCONTROL / FALT
    WORD key;    // virtual key
    WORD cmd;
};

// A toolbar: its command ids (0 for a separator) and the SVG of its image strip, one image of
// imageWidth x imageHeight per button, left to right.
struct SToolBarResource {
    std::span<const UINT> commands;
    int imageWidth;
    int imageHeight;
    const char* svg;
};

// A bitmap: our own SVG drawn at its default size.
struct SBitmapResource {
    const char* svg;
    int width;
    int height;
};

// A cursor: our own SVG drawn at width x height, with the hot spot (the pixel that points).
struct SCursorResource {
    const char* svg;
    int width;
    int height;
    int hotX;
    int hotY;
};

namespace kiv {

void RegisterMenu(UINT id, std::span<const SMenuItem> items);
void RegisterAccelerators(UINT id, std::span<const ACCEL> table);
void RegisterToolBar(UINT id, const SToolBarResource& toolbar);
void RegisterBitmap(UINT id, const SBitmapResource& bitmap);
void RegisterCursor(UINT id, const SCursorResource& cursor);
// Icons are ids of their own (an icon and a bitmap may share a number); drawn on transparency.
void RegisterIcon(UINT id, const SBitmapResource& icon);
std::span<const SMenuItem> FindMenu(UINT id);
std::span<const ACCEL> FindAccelerators(UINT id);
const SToolBarResource* FindToolBar(UINT id);
const SBitmapResource* FindBitmap(UINT id);
const SCursorResource* FindCursor(UINT id);
const SBitmapResource* FindIcon(UINT id);

}  // namespace kiv
