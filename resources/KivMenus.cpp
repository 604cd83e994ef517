// The program's menus and accelerators.
#include "KivResourceIds.h"
#include "UiResources.h"

namespace {

// Each row is a depth, a command id and a text, and a row belongs to the nearest row above it of
// lesser depth: ID_EDIT_ARROW, at depth 2, sits in the submenu opened by the depth 1 row with id 0
// above it. Moving a row can therefore change its parent. Id 0 with a null text is a separator. In
// the texts, & marks the mnemonic letter, and what follows the tab only shows a shortcut; the key
// itself needs a row in kMainAccelerators. Space, S and Esc have none there.
constexpr SMenuItem kMainMenu[] = {
    {0, 0, "文件(&F)"},
    {1, ID_FILE_NEW, "新建(&N)\tCtrl+N"},
    {1, ID_FILE_OPEN, "打开(&O)...\tCtrl+O"},
    {1, ID_FILE_SAVE, "保存(&S)\tCtrl+S"},
    {1, ID_FILE_SAVE_AS, "另存为(&A)..."},
    {1, 0, nullptr},
    {1, ID_FILE_PRINT, "打印(&P)...\tCtrl+P"},
    {1, ID_FILE_PRINT_SETUP, "打印设置(&R)..."},
    {1, 0, nullptr},
    {1, ID_FILE_MRU_FILE1, "最近使用的文件(&F)"},
    {1, 0, nullptr},
    {1, ID_APP_EXIT, "退出(&X)"},

    {0, 0, "编辑(&E)"},
    {1, ID_EDIT_UNDO, "撤消(&U)\tCtrl+Z"},
    {1, ID_EDIT_REDO, "重做(&R)\tCtrl+Y"},
    {1, 0, nullptr},
    {1, ID_EDIT_CUT, "剪切(&T)\tCtrl+X"},
    {1, ID_EDIT_COPY, "复制(&C)\tCtrl+C"},
    {1, ID_EDIT_PASTE, "粘贴(&P)\tCtrl+V"},
    {1, ID_EDIT_REPEAT, "重复(&M)\tCtrl+M"},
    {1, ID_EDIT_INSERT, "插入(&I)\tCtrl+I"},
    {1, ID_EDIT_DELETE, "删除\tDel"},
    {1, ID_EDIT_INSERT_BARS, "插入空白小节...\tCtrl+K"},
    {1, ID_EDIT_NOTE_UNIT, "音符单位..."},
    {1, ID_EDIT_DRUM_VELOCITY, "变换乐器曲调..."},
    {1, 0, nullptr},
    {1, 0, "编辑模式(&M)"},
    {2, ID_EDIT_ARROW, "符号(&1)\tF1"},
    {2, ID_EDIT_PENCIL, "铅笔(&2)\tF2"},
    {2, ID_EDIT_ERASER, "橡皮(&3)\tF3"},
    {2, ID_EDIT_BAR_UNIT, "编辑小节单位(&4)"},
    {2, ID_EDIT_TRACK_UNIT, "编辑音轨单位(&5)"},

    {0, 0, "显示(&V)"},
    {1, ID_VIEW_SCORE, "区域编辑器(&S)"},
    {1, ID_VIEW_PIANO, "钢琴编辑器(&P)"},
    {1, ID_VIEW_EVENT_LIST, "事件列表(&E)"},
    {1, 0, nullptr},
    {1, ID_VIEW_PALETTE, "控音板(&L)"},
    {1, ID_VIEW_MIXER, "混音器(&M)"},
    {1, ID_VIEW_KEYBOARD_TOOL, "键盘工具(&K)"},
    {1, ID_VIEW_GUITAR_TOOL, "吉它工具(&G)"},
    {1, ID_VIEW_CHORD_JUDGEMENT, "代码判断"},
    {1, ID_VIEW_DISPLAY_SETTINGS, "显示设置"},
    {1, 0, "网格"},
    {2, ID_GRID_OFF, "不显示"},
    {2, ID_GRID_QUARTER, "4分音符网格"},
    {2, ID_GRID_EIGHTH, "8分音符网格"},
    {2, ID_GRID_SIXTEENTH, "16分音符网格"},
    {2, ID_GRID_THIRTYSECOND, "32分音符网格"},
    {2, ID_GRID_TRIPLET_QUARTER, "3连4分网格"},
    {2, ID_GRID_TRIPLET_EIGHTH, "3连8分网格"},
    {2, ID_GRID_TRIPLET_SIXTEENTH, "3连16分网格"},
    {1, ID_SAMPLE_DATA, "输入采样数据..."},
    {1, 0, nullptr},
    {1, 0, "工具栏"},
    {2, ID_VIEW_FILE_TOOLBAR, "文件"},
    {2, ID_VIEW_MODE_TOOLBAR, "模式"},
    {2, ID_VIEW_PLAYER_TOOLBAR, "播放器"},
    {2, ID_VIEW_LOCATOR_TOOLBAR, "显示位置"},
    {2, ID_VIEW_GRID_TOOLBAR, "网格"},
    {2, ID_VIEW_EDITOR_TOOLBAR, "编辑器"},
    {1, ID_VIEW_TRACK_LIST, "音轨列表"},

    {0, 0, "设置(&C)"},
    {1, ID_SONG_AUTHOR, "曲名与作者(&N)..."},
    {1, 0, "区域设置"},
    {2, ID_STAFF_SETUP, "音谱设置..."},
    {2, ID_LYRIC_LINES, "显示歌词段数..."},
    {2, ID_TAB_STAFF, "显示 TAB 谱..."},
    {2, ID_SCORE_INPUT_METHOD, "音谱的输入方式..."},
    {2, ID_FOLDED_DISPLAY, "曲折显示"},
    {2, ID_DRUM_SET_ASSIGN, "分配曲调设置..."},
    {1, ID_NOTE_BAR_COLOR, "音符栏颜色设置..."},
    {1, 0, "详细设置"},
    {2, ID_MIDI_PORT_SETTINGS, "MIDI 端口设置..."},
    {2, ID_PORT_PER_TRACK, "每音轨的 MIDI 输出..."},
    {1, ID_GAME_LOOP_SETTING, "Questoria 的循环设置..."},

    // Fifth at the top (position 4): the player commands enable it by position.
    {0, 0, "播放(&P)"},
    {1, ID_PLAY_TOGGLE, "演奏/停止\tSpace"},
    {1, ID_PLAY_TRACK, "播放音轨\tS"},
    {1, ID_PLAY_STOP, "停止演奏"},
    {1, ID_PLAY_STOP_RETURN, "解除演奏\tEsc"},
    {1, 0, nullptr},
    {1, ID_PLAY_TO_HEAD, "向歌曲头部移动"},
    {1, ID_PLAY_PREV_BAR, "返回一小节"},
    {1, ID_PLAY_NEXT_BAR, "前进一小节"},
    {1, ID_PLAY_TO_END, "向歌曲尾部移动"},
    {1, 0, nullptr},
    {1, ID_PLAY_LOOP, "循环演奏"},
    {1, ID_PLAY_RECORD, "录音"},
    {1, ID_PLAY_SOUND_OFF, "发声停止"},

    {0, 0, "帮助(&H)"},
    {1, ID_HELP_INDEX, "打开帮助文件..."},
    {1, ID_APP_ABOUT, "版本信息(&A)..."},
};

// With FVIRTKEY the key is a virtual-key code, not a character. A letter's code equals its
// capital, so write 'N': a small 'n' has the value of another key. Function keys are numbered in
// sequence, which makes VK_F1 + 1 the F2 key and VK_F1 + 2 the F3 key. Ctrl+P sends
// ID_FILE_PRINT_DIRECT, while the menu row that shows this shortcut sends ID_FILE_PRINT.
constexpr ACCEL kMainAccelerators[] = {
    {FVIRTKEY | FCONTROL, WORD('N'), ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, WORD('O'), ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, WORD('S'), ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, WORD('P'), ID_FILE_PRINT_DIRECT},
    {FVIRTKEY | FCONTROL, WORD('Z'), ID_EDIT_UNDO},
    {FVIRTKEY | FCONTROL, WORD('Y'), ID_EDIT_REDO},
    {FVIRTKEY | FCONTROL, WORD('X'), ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, WORD('C'), ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, WORD('V'), ID_EDIT_PASTE},
    {FVIRTKEY | FCONTROL, WORD('M'), ID_EDIT_REPEAT},
    {FVIRTKEY | FCONTROL, WORD('I'), ID_EDIT_INSERT},
    {FVIRTKEY | FCONTROL, WORD('K'), ID_EDIT_INSERT_BARS},
    {FVIRTKEY, WORD(VK_DELETE), ID_EDIT_DELETE},
    {FVIRTKEY, WORD(VK_F1), ID_EDIT_ARROW},
    {FVIRTKEY, WORD(VK_F1 + 1), ID_EDIT_PENCIL},
    {FVIRTKEY, WORD(VK_F1 + 2), ID_EDIT_ERASER},
};

// The editors' right-click menu: its first pop-up, the Edit menu's commands.
constexpr SMenuItem kEditContextMenu[] = {
    {0, 0, "Edit"},
    {1, ID_EDIT_UNDO, "撤消(&U)"},
    {1, ID_EDIT_REDO, "重做(&R)"},
    {1, 0, nullptr},
    {1, ID_EDIT_CUT, "剪切(&T)"},
    {1, ID_EDIT_COPY, "复制(&C)"},
    {1, ID_EDIT_PASTE, "粘贴(&P)"},
    {1, ID_EDIT_REPEAT, "重复(&M)"},
    {1, ID_EDIT_INSERT, "插入(&I)"},
    {1, ID_EDIT_DELETE, "删除"},
    {1, 0, nullptr},
    {1, ID_EDIT_INSERT_BARS, "插入空白小节..."},
};

// The event-list button's drop-down: its first pop-up, the list's event filter.
constexpr SMenuItem kEventEditorMenu[] = {
    {0, 0, "EventEditor"},
    {1, ID_EVENT_FILTER_ALL, "所有事件"},
    {1, 0, nullptr},
    {1, 33032, "Note"},
    {1, 33033, "TrackVolume"},
    {1, 33034, "Program/LSB/MSB"},
    {1, 33035, "Panpot"},
    {1, 33036, "声调"},
    {1, 33037, "Reverb"},
    {1, 33038, "Chorus"},
    {1, 33039, "Delay"},
    {1, 33040, "PitchBend"},
    {1, 33041, "PBRange"},
};

// The event list's track menu: stepping through the tracks it can show, and two items that stay
// greyed.
constexpr SMenuItem kEventTrackMenu[] = {
    {0, 0, "EventTrack"},
    {1, 0, "移动音轨"},
    {2, ID_TRACK_STEP_BACK, "向前"},
    {2, ID_TRACK_STEP_FORWARD, "向后"},
    {1, 0, "排除控制"},
    {2, ID_TRACK_EXCLUDE_NOTE, "Note"},
    {2, ID_TRACK_EXCLUDE_ALL, "所有事件"},
};

}  // namespace

namespace kiv {

// The tables are constants with static storage and their texts are literals, so they stay valid
// for the whole run even if only their addresses are kept.
void RegisterKivMenus()
{
    // The tables have no closing row and no count is passed, so hand over the array itself; a
    // pointer to its first row would lose the length.
    RegisterMenu(IDR_MAINFRAME, kMainMenu);
    // Menu and accelerators share the id IDR_MAINFRAME, though each has its own registering call.
    RegisterAccelerators(IDR_MAINFRAME, kMainAccelerators);
    // The rows from Note to PBRange carry the plain numbers 33032 to 33041 in sequence, so code
    // that handles these commands has to use the same values.
    RegisterMenu(IDR_EVENT_EDITOR_MENU, kEventEditorMenu);
    // Its rows reuse the command ids of the main Edit menu, so a choice here sends the same
    // command as there. An id changed in one table has to change in the other. The shortcut texts,
    // the note unit and drum velocity commands and the edit mode submenu are left out.
    RegisterMenu(IDR_EDIT_CONTEXT_MENU, kEditContextMenu);
    // The commands sit one level deeper than in the other two pop-up menus: both depth 1 rows have
    // id 0 and only open submenus.
    RegisterMenu(IDR_EVENT_TRACK_MENU, kEventTrackMenu);
}

}  // namespace kiv
