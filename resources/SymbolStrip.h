#pragma once
// The SVG of a strip of 16 x 16 symbol cells on grey 192, the key colour the image lists make
// transparent: cell(i) draws the i-th cell in black in its own 16 x 16 box.
#include <functional>
#include <string>

namespace kiv {

constexpr int kSymbolCell = 16;

std::string SymbolStripSvg(int cells, const std::function<std::string(int)>& cell);

}  // namespace kiv
