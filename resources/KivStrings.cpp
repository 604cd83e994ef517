#include "KivStrings.h"

#include "CStringTable.h"

namespace {

// One entry a line: the string id and its text as the program shows it (UTF-8).
constexpr SStringEntry kStrings[] = {
    {408, "小节数超过了 999。无法进行此项操作。"},
    {57345, "就绪"},
    {57346, "无标题"},
};

}  // namespace

namespace kiv {

void RegisterKivResources() { RegisterStrings(kStrings); }

}  // namespace kiv
