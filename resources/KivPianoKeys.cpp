// The piano roll's pictures, drawn by us: the keys of the keyboard column (each in a normal and a
// pressed colouring), the drum rows, and the tone lane's cursor.
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "UiResources.h"

#include <string>

namespace {

constexpr int kWhiteWidth = 108;
constexpr int kWhiteHeight = 18;
constexpr int kBlackWidth = 69;
constexpr int kBlackHeight = 11;

std::string Rect(int x, int y, int w, int h, const char* fill)
{
    return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(w) +
           "\" height=\"" + std::to_string(h) + "\" fill=\"" + fill + "\"/>";
}

std::string SvgOpen(int w, int h)
{
    const std::string W = std::to_string(w), H = std::to_string(h);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + W + "\" height=\"" + H + "\" viewBox=\"0 0 " + W + " " +
           H + "\" shape-rendering=\"crispEdges\">";
}

// A white key lying on its side, its front at the right; magenta where a black neighbour covers
// it (the top rows: the black key above, the bottom rows: the one below).
std::string WhiteKey(int topRows, int bottomRows, bool pressed)
{
    std::string svg = SvgOpen(kWhiteWidth, kWhiteHeight);
    svg += Rect(0, 0, kWhiteWidth, kWhiteHeight, pressed ? "#b9d3f2" : "#fdfdf8");
    svg += Rect(kWhiteWidth - 9, 0, 8, kWhiteHeight, pressed ? "#9cbde6" : "#ecece4");
    svg += Rect(kWhiteWidth - 1, 0, 1, kWhiteHeight, "#8c8c8c");
    svg += Rect(0, kWhiteHeight - 1, kWhiteWidth, 1, "#7c7c7c");
    if (topRows > 0)
        svg += Rect(0, 0, kBlackWidth, topRows, "#ff00ff");
    if (bottomRows > 0)
        svg += Rect(0, kWhiteHeight - bottomRows, kBlackWidth, bottomRows, "#ff00ff");
    return svg + "</svg>";
}

std::string BlackKey(bool pressed)
{
    std::string svg = SvgOpen(kBlackWidth, kBlackHeight);
    svg += Rect(0, 0, kBlackWidth, kBlackHeight, pressed ? "#38507a" : "#1a1a1a");
    svg += Rect(2, 2, kBlackWidth - 12, 2, pressed ? "#6784b3" : "#505050");
    svg += Rect(kBlackWidth - 9, 1, 7, kBlackHeight - 2, pressed ? "#4b6590" : "#303030");
    return svg + "</svg>";
}

// A framed bar that a drum's name is written on.
std::string DrumRow(bool pressed)
{
    std::string svg = SvgOpen(kWhiteWidth, kWhiteHeight);
    svg += Rect(0, 0, kWhiteWidth, kWhiteHeight, "#9a9a9a");
    svg += Rect(1, 1, kWhiteWidth - 2, kWhiteHeight - 2, pressed ? "#ffe7a8" : "#ffffff");
    return svg + "</svg>";
}

// The arrow with a small tone sign: a double click here sets a tone.
constexpr char kSetTone[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M1 1 L1 22 L6 17 L10 26 L13 25 L9 16 L16 16 Z" fill="#fff" stroke="#000" stroke-width="1.2" stroke-linejoin="round"/>
<rect x="17" y="19" width="13" height="11" rx="2" fill="#fff" stroke="#000" stroke-width="1.2"/>
<path d="M21 27 L21 21.5 L27 20.5 L27 26" fill="none" stroke="#000" stroke-width="1.3"/>
<circle cx="20" cy="27" r="1.6" fill="#000"/>
<circle cx="26" cy="26" r="1.6" fill="#000"/>
</svg>)";

// Kept for the life of the program: the registry refers to the texts.
struct SKeyPictures {
    std::string white[5][2];
    std::string black[2];
    std::string drum[2];
};

SKeyPictures& Pictures()
{
    static SKeyPictures pictures = [] {
        SKeyPictures p;
        const int rows[5][2] = {{7, 0}, {3, 3}, {0, 7}, {5, 3}, {3, 5}};
        for (int i = 0; i < 5; ++i)
            for (int pressed = 0; pressed < 2; ++pressed)
                p.white[i][pressed] = WhiteKey(rows[i][0], rows[i][1], pressed != 0);
        for (int pressed = 0; pressed < 2; ++pressed) {
            p.black[pressed] = BlackKey(pressed != 0);
            p.drum[pressed] = DrumRow(pressed != 0);
        }
        return p;
    }();
    return pictures;
}

}  // namespace

namespace kiv {

void RegisterPianoRollResources()
{
    SKeyPictures& p = Pictures();
    const UINT whiteIds[5] = {IDB_KEY_WHITE_TOP7, IDB_KEY_WHITE_TOP3_BOTTOM3, IDB_KEY_WHITE_BOTTOM7,
                              IDB_KEY_WHITE_TOP5_BOTTOM3, IDB_KEY_WHITE_TOP3_BOTTOM5};
    for (int i = 0; i < 5; ++i)
        for (int pressed = 0; pressed < 2; ++pressed)
            RegisterBitmap(whiteIds[i] + UINT(pressed) * IDB_KEY_PRESSED_OFFSET,
                           {p.white[i][pressed].c_str(), kWhiteWidth, kWhiteHeight});
    for (int pressed = 0; pressed < 2; ++pressed)
        RegisterBitmap(IDB_KEY_BLACK + UINT(pressed) * IDB_KEY_PRESSED_OFFSET, {p.black[pressed].c_str(), kBlackWidth, kBlackHeight});
    RegisterBitmap(IDB_DRUM_ROW, {p.drum[0].c_str(), kWhiteWidth, kWhiteHeight});
    RegisterBitmap(IDB_DRUM_ROW_PRESSED, {p.drum[1].c_str(), kWhiteWidth, kWhiteHeight});
    RegisterCursor(IDC_SET_TONE, {kSetTone, 32, 32, 1, 1});
}

}  // namespace kiv
