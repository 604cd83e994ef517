#pragma once
// The active editor kind the main frame keeps: it picks the document template, the palette mode
// and the clipboard format.
enum EEditorKind : int {
    EDITOR_NONE = 0,
    EDITOR_SCORE = 1,
    EDITOR_PIANO_ROLL = 2,
    EDITOR_EVENT_LIST = 3,
};
