/*
 * Holds the program's Chinese interface texts in one constant table and starts the registration of
 * the program's resources. RegisterKivResources passes the table to RegisterStrings, then calls
 * one function per resource group, among them the toolbars and the tool pictures. The groups meet
 * only through numeric ids: a toolbar button and its status-bar text and tool tip share the same
 * command id, so an id has to keep its meaning across the tables. The calls return nothing, so a
 * failure in one would not stop the next.
 */
#include "KivStrings.h"

#include "CStringTable.h"
#include "KivResourceIds.h"
#include "WinUi.h"

namespace kiv {

// Declared by hand because KivStrings.h does not list this function or the next. Both have to
// stand in namespace kiv itself: inside the unnamed namespace below they would name different
// functions, local to this source, and the link would fail.
void RegisterKivMenus();
// Defined in KivToolBars.cpp, which does not include a shared declaration of it. If the name or
// parameters change there, this line has to follow, and a mismatch shows up only when linking.
void RegisterKivToolBars();

}  // namespace kiv

namespace {

// One entry a line: the string id and its text as the program shows it (UTF-8). A command's
// string is "status-bar text\ntool tip".
constexpr SStringEntry kStrings[] = {
    {100, "Vantomar"},
    {128, "KivStudio"},
    {129, "\n未命名\n\nKivStudio 文件(*.kiv;*.mid)\n.kiv\nKiv.Document\nKivStudio 文件"},
    {130, "\n未命名\nMIDI 文件\n\n\n\n"},
    {131, "\n未命名\nKivStudio 文本\n\n\n\n"},
    {200, "%1help/index.html"},
    {400, "初始化 DirectMusic 失败。应用程序无法启动。请重新启动您的计算机。"},
    {401, "读取音符字体失败。应用程序无法启动。"},
    {405, "因为未设置输出端口的音源问题、将无法进行鼓单元的设置。"},
    {402, "指定的音轨不正确，无法继续处理。"},
    {406, "输入的文本过长。不能输入大于 %d 个的半角文字。"},
    {407, "错误的代码名。"},
    {408, "小节数超过了 999。无法进行此项操作。"},
    {410, "尚未设置 MIDI 输出端口。\n请在“设置/详细设置/MIDI 端口设置”中选择输出端口。"},
    {411, "因为无法载入音色数据而导致应用程序无法启动。\n请确认 Tone 文件夹及其数据是否存在、\n或重新安装程序。"},
    {412, "采样数据载入失败。\n请确认采样数据的位置正确性、并重新安装程序。"},
    {413, "未设置 MIDI 输出端口。"},
    {415, "本设置是仅对 “Questoria A”和“Questoria B”有效的特殊设置\n其它软件将无法支持此功能。\n"},
    {416, "%1 不是有效的文件。"},
    {417, "还有未被保存的数据。要保存吗?"},
    {419, "资源不足。可能无法显示图像"},
    {501, "音谱设置"},
    {502, "节拍设置"},
    {503, "曲调设置"},
    {504, "设置音色 %s"},
    {505, "设置节拍 %s"},
    {506, "设置主音量 %s"},
    {430, "无法为演奏取得实时优先级：计算机繁忙时演奏可能不稳。"},
    {431, "无法显示帮助：没有可以打开 %1 的网页浏览器。"},
    {10001, "全局音量\n整首曲子的音量"},
    {10002, "音轨音量\n音轨的音量"},
    {432, "%1 不是普通文件（而是文件夹、管道或设备），无法打开或保存。"},
    {433, "剪贴板上的数据已损坏，或含有歌曲无法保存的内容，无法粘贴。"},
    {434, "无法保存 %1：MIDI 文件最多只能容纳 65534 个音轨，而这首歌曲的音轨比这更多。"},
    {435, "KivStudio 已在运行，但没有响应。请稍后再试。"},
    {436, "找不到名为“%1”的打印机，没有打印。"},
    {437, "尚未设置 MIDI 输入端口（MIDI 输入为“未设置”），无法录音。\n请在“设置/详细设置/MIDI 端口设置”中选择输入端口。"},
    {438, "要保存和弦，请先打开“显示/控音板”并选择音符的长度。"},
    {439, "无法保存 %1：写入中的临时文件被其他程序删除了。原来的文件没有改变，请再保存一次。"},
    {440, "%1 的小节数超过了 999。乐曲在第 999 小节处截断，之后的部分没有载入。"},
    {441, "读取 %1 时磁盘报告了读写错误（I/O 错误）。"},
    {442, "写入 %1 时磁盘报告了读写错误（I/O 错误）。"},
    {443, "无法读取 %1：%2。"},
    {444, "无法写入 %1：%2。"},
    {446, "未设置 MIDI 输出端口：%1 的输出没有设备。\n请在“设置/详细设置/每音轨的 MIDI 输出”中为其选择输出端口。"},
    {447, "KivStudio 正忙：等待打开的文件太多，没有打开 %1。请稍后再试。"},
    {448, "KivStudio 在打开 %1 之前退出了，但仍未结束，没有打开该文件。请稍后再试。"},
    {449, "鼓组 %d"},
    {450, "%1 已损坏：%2 无法完整读取，可能缺少一部分内容。文件的其余部分已经载入。"},
    {451, "文件中的第 %d 轨"},
    {452, "还有 %1 条消息没有列出。"},
    {453, "给出的文件名是空的，没有可以打开的文件。"},
    {454, "无法读取 %1：文件名或路径太长。"},
    {455, "无法写入 %1：文件名或路径太长。请使用较短的名称。"},
    {456, "指挥轨"},
    {457, "%1 已损坏：文件中没有一个可以读取的音轨，没有打开。"},
    {458, "文件中的“%1”"},
    {459, "等 %d 轨"},
    {460, "%1 已损坏：文件头记录了 %2 个音轨，文件中却有 %3 个。这些音轨都已经载入。"},
    {461, "Tr%d"},
    {10004, "声音强度\n声音的强度"},
    {10005, "合声\n合声效果"},
    {10006, "混响\n混响效果"},
    {10007, "延迟\n延迟效果"},
    {10008, "声音定位\n声音的定位(听见的方向)"},
    {10012, "LSB 包\n指定音色用的 LSB 包"},
    {10013, "MSB 包\n指定音色用的 MSB 包"},
    {33063, "播放器"},
    {33064, "显示位置"},
    {33065, "音轨"},
    {33066, "事件编辑器"},
    {33067, "网格"},
    {33068, "钢琴编辑器"},
    {33069, "区域编辑器"},
    {33070, "音轨列表"},
    {33071, "文件"},
    {33073, "模式"},
    {33074, "编辑器"},
    {57344, "KivStudio"},
    {33083, "横向放大"},
    {33084, "横向缩小"},
    {33085, "纵向放大"},
    {33086, "纵向缩小"},
    {57345, "就绪"},
    {57346, "无标题"},
    {61440, "打开"},
    {61441, "另存为"},
    {61443, "内存不足。"},
    {61444, "保存副本"},
    {61696, "无效的文件名。"},
    {61697, "打开文档失败。"},
    {61698, "保存文档失败。"},
    // The prompts of a dialog's data exchange.
    {61712, "请输入一个整数。"},
    {61714, "请输入一个介于 %1 和 %2 之间的整数。"},
    {61704, "找不到 %1。请确认路径和文件名是否正确。"},
    {61705, "磁盘空间不足，无法写入 %1。"},
    {61706, "无法读取 %1：没有访问权限。"},
    {61707, "无法写入 %1：没有访问权限，或文件是只读的。"},
    // A print job that cannot be written.
    {61702, "无法开始打印。请确认已安装打印机并且可以使用。"},
    {61703, "无法打印到文件 %1：请确认文件夹存在并且可以写入。"},

    // The status bar's key indicators.
    {ID_INDICATOR_CAPS, "大写"},
    {ID_INDICATOR_NUM, "数字"},
    {ID_INDICATOR_SCRL, "滚动"},
    {ID_INDICATOR_KANA, ""},

    // Commands: the status-bar text, then the tool tip.
    {ID_FILE_NEW, "新建一首乐曲\n新建"},
    {ID_FILE_OPEN, "打开乐曲文件 (.kiv 或 .mid)\n打开"},
    {ID_FILE_SAVE, "保存当前乐曲\n保存"},
    {ID_FILE_SAVE_AS, "以新的名称保存当前乐曲\n另存为"},
    {ID_FILE_PRINT, "打印乐谱\n打印"},
    {ID_FILE_PRINT_DIRECT, "不经对话框直接打印乐谱\n直接打印"},
    {ID_FILE_PRINT_SETUP, "选择打印机和打印选项\n打印设置"},
    {ID_APP_EXIT, "退出应用程序；提示保存乐曲\n退出"},
    {ID_APP_ABOUT, "显示程序信息和版本号\n版本信息"},
    {ID_HELP_INDEX, "打开帮助文件\n帮助"},
    {ID_EDIT_UNDO, "撤消上一次操作\n撤消"},
    {ID_EDIT_REDO, "重做上一次撤消的操作\n重做"},
    {ID_EDIT_CUT, "剪切所选内容并放到剪贴板上\n剪切"},
    {ID_EDIT_COPY, "复制所选内容并放到剪贴板上\n复制"},
    {ID_EDIT_PASTE, "插入剪贴板的内容\n粘贴"},
    {ID_EDIT_REPEAT, "在所选范围之后重复粘贴剪贴板的内容\n重复"},
    {ID_EDIT_INSERT, "在光标位置插入剪贴板的内容\n插入"},
    {ID_EDIT_INSERT_BARS, "在光标位置插入空白小节\n插入空白小节"},
    {ID_EDIT_DELETE, "删除所选内容\n删除"},
    {ID_EDIT_NOTE_UNIT, "把所选范围的音符对齐到音符单位\n音符单位"},
    {ID_EDIT_DRUM_VELOCITY, "改变鼓音轨音符的声音强度\n变换乐器曲调"},
    {ID_EDIT_ARROW, "选择和移动符号\n符号"},
    {ID_EDIT_PENCIL, "用铅笔输入音符\n铅笔"},
    {ID_EDIT_ERASER, "用橡皮删除音符\n橡皮"},
    {ID_EDIT_BAR_UNIT, "以小节为单位编辑\n编辑小节单位"},
    {ID_EDIT_TRACK_UNIT, "以音轨为单位编辑\n编辑音轨单位"},
    {ID_VIEW_SCORE, "打开或切换到区域编辑器（乐谱）\n区域编辑器"},
    {ID_VIEW_PIANO, "打开或切换到钢琴编辑器\n钢琴编辑器"},
    {ID_VIEW_EVENT_LIST, "打开或切换到事件列表编辑器\n事件列表"},
    {ID_EVENT_LIST_BUTTON, "打开或切换到事件列表编辑器\n事件列表"},
    {ID_VIEW_PALETTE, "显示或隐藏控音板\n控音板"},
    {ID_VIEW_MIXER, "显示或隐藏混音器\n混音器"},
    {ID_VIEW_KEYBOARD_TOOL, "显示或隐藏键盘工具\n键盘工具"},
    {ID_VIEW_GUITAR_TOOL, "显示或隐藏吉他工具\n吉他工具"},
    {ID_VIEW_TRACK_LIST, "显示或隐藏音轨列表\n音轨列表"},
    {ID_VIEW_FILE_TOOLBAR, "显示或隐藏文件工具栏\n文件工具栏"},
    {ID_VIEW_MODE_TOOLBAR, "显示或隐藏模式工具栏\n模式工具栏"},
    {ID_VIEW_PLAYER_TOOLBAR, "显示或隐藏播放器工具栏\n播放器工具栏"},
    {ID_VIEW_LOCATOR_TOOLBAR, "显示或隐藏显示位置工具栏\n显示位置工具栏"},
    {ID_VIEW_GRID_TOOLBAR, "显示或隐藏网格工具栏\n网格工具栏"},
    {ID_VIEW_EDITOR_TOOLBAR, "显示或隐藏编辑器工具栏\n编辑器工具栏"},
    {ID_PLAY_TOGGLE, "从光标位置开始演奏全部音轨\n演奏/停止"},
    {ID_PLAY_START, "从光标位置开始演奏全部音轨\n演奏/停止"},
    {ID_PLAY_TRACK, "从光标位置开始、演奏此音轨\n播放音轨"},
    {ID_PLAY_STOP, "停止演奏\n停止演奏"},
    {ID_PLAY_STOP_RETURN, "停止演奏、光标位置返回到演奏开始时的位置\n解除演奏"},
    {ID_PLAY_LOOP, "切换循环/不循环\n循环演奏"},
    {ID_PLAY_SOUND_OFF, "停止尚未演奏完毕的音乐，强制结束声音播放。\n发声停止"},
    {ID_PLAY_PREV_BAR, "返回到当前光标的前一个小节\n返回一小节"},
    {ID_PLAY_NEXT_BAR, "前进到当前光标的下一小节。\n前进一小节"},
    {ID_PLAY_RECORD, "开始录音\n录音"},
    {ID_PLAY_TO_HEAD, "光标移动到歌曲头部\n向歌曲头部移动"},
    {ID_PLAY_TO_END, "光标移动到歌曲尾部\n向歌曲尾部移动"},
    {ID_LOCATOR_FIELD, "当前的演奏位置（小节:拍:tick）。输入数字后按 Enter 移动\n显示位置"},
    {ID_LOCATOR_SPIN, "增减所选的位置字段\n显示位置"},
    {ID_GRID_SHOW, "显示或隐藏网格\n网格"},
    {ID_GRID_UNIT_LIST, "选择网格的单位\n网格单位"},
    {ID_MIDI_PORT_SETTINGS, "设置 MIDI 输入输出端口\nMIDI 端口设置"},
    {ID_DRUM_SET_ASSIGN, "设置鼓谱的音色分配\n分配曲调设置"},
    {ID_GRID_OFF, "不显示网格\n不显示"},
    {ID_GRID_QUARTER, "显示 4 分音符的网格\n4分音符网格"},
    {ID_GRID_EIGHTH, "显示 8 分音符的网格\n8分音符网格"},
    {ID_GRID_SIXTEENTH, "显示 16 分音符的网格\n16分音符网格"},
    {ID_GRID_THIRTYSECOND, "显示 32 分音符的网格\n32分音符网格"},
    {ID_GRID_TRIPLET_QUARTER, "显示 3 连 4 分音符的网格\n3连4分网格"},
    {ID_GRID_TRIPLET_EIGHTH, "显示 3 连 8 分音符的网格\n3连8分网格"},
    {ID_GRID_TRIPLET_SIXTEENTH, "显示 3 连 16 分音符的网格\n3连16分网格"},
    {ID_VIEW_CHORD_JUDGEMENT, "切换代码判定面板为显示/不显示(仅对区域编辑器有效)\n代码判断"},
    {ID_VIEW_DISPLAY_SETTINGS, "切换显示设置面板为显示/不显示\n显示设置"},
    {ID_SAMPLE_DATA, "从采样数据库输入乐句\n输入采样数据"},
    {ID_SONG_AUTHOR, "设置曲名与作者\n曲名与作者"},
    {ID_STAFF_SETUP, "设置音轨的音谱\n音谱设置"},
    {ID_LYRIC_LINES, "设置显示的歌词段数\n显示歌词段数"},
    {ID_TAB_STAFF, "设置 TAB 谱的显示\n显示 TAB 谱"},
    {ID_SCORE_INPUT_METHOD, "设置音谱的输入方式\n音谱的输入方式"},
    {ID_FOLDED_DISPLAY, "切换音谱的曲折显示\n曲折显示"},
    {ID_NOTE_BAR_COLOR, "设置钢琴编辑器的音符栏颜色\n音符栏颜色设置"},
    {ID_PORT_PER_TRACK, "设置每个音轨的 MIDI 输出端口和通道\n每音轨的 MIDI 输出"},
    {ID_GAME_LOOP_SETTING, "设置 Questoria 的循环位置\nQuestoria 的循环设置"},
};

}  // namespace

namespace kiv {

// Single entry point for the groups below, so a new group needs its own call here or its ids stay
// unregistered. The toolbar and tool picture functions read only their own constants and pictures,
// not what an earlier call has registered, so their place in the sequence does not matter to them.
void RegisterKivResources()
{
    // What a newline means in kStrings depends on the id. In message 410 it is a line break, in a
    // command's text it parts the status-bar text from the tool tip, and entries 129 to 131 are
    // document strings of seven fields parted by six newlines. Empty fields still count: 129
    // starts with an empty field and has another after 未命名, so dropping one newline would shift
    // the filter, extension and type name by one place.
    RegisterStrings(kStrings);
    // Placeholders in the texts just registered come in two styles, and an edit has to keep the
    // one its entry has. Entry 460 takes %1, %2 and %3, numbered so that a translation may reorder
    // them, while 406 takes a printf-style %d and 504 a %s, which have to match the type of the
    // argument passed.
    RegisterKivMenus();
    // Every button id in these toolbars, apart from the 0 gaps, has an entry in kStrings. A button
    // added there needs a text here too, or it has no tool tip to show.
    RegisterKivToolBars();
    RegisterKivCursors();
    RegisterDialogResources();
    RegisterPianoRollResources();
    // Builds its SVG texts on the first call and keeps them in a function-local static, so the
    // character pointers it registers stay valid after it returns. It registers 15 bitmaps: five
    // white key shapes and one black, each released and pressed, which makes 12, then the
    // fretboard and two marks.
    RegisterToolPictures();
    RegisterNoteSymbols();
    RegisterPaletteSymbols();
    RegisterMixerSkins();
}

}  // namespace kiv
