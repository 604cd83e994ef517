#pragma once
// The document's edit tool; the edit-mode commands 32790 to 32794 choose them in this order.
enum EEditTool : int {
    EDIT_TOOL_ARROW = 0,
    EDIT_TOOL_PENCIL = 1,
    EDIT_TOOL_ERASER = 2,
    EDIT_TOOL_BAR_UNIT = 3,
    EDIT_TOOL_TRACK_UNIT = 4,
};

// The edit-mode command of the arrow; the commands of the other tools follow in EEditTool order.
constexpr unsigned kEditModeFirstCommand = 32790;
