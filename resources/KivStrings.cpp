#include "KivStrings.h"

#include "CStringTable.h"

namespace {

// One entry a line: the string id and its text as the program shows it (UTF-8).
constexpr SStringEntry kStrings[] = {
    {408, "小节数超过了 999。无法进行此项操作。"},
    {413, "未设置 MIDI 输出端口。"},
    {415, "本设置是仅对 “Questoria A”和“Questoria B”有效的特殊设置\n其它软件将无法支持此功能。\n"},
    {416, "%1 不是有效的文件。"},
    {417, "还有未被保存的数据。要保存吗?"},
    {419, "资源不足。可能无法显示图像"},
    {504, "设置音色 %s"},
    {33065, "音轨"},
    {33083, "横向放大"},
    {33084, "横向缩小"},
    {33085, "纵向放大"},
    {33086, "纵向缩小"},
    {57345, "就绪"},
    {57346, "无标题"},
    {61441, "另存为"},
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
};

}  // namespace

namespace kiv {

void RegisterKivResources()
{
    RegisterStrings(kStrings);
    RegisterKivCursors();
    RegisterDialogResources();
    RegisterPianoRollResources();
}

}  // namespace kiv
