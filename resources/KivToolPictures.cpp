// The keyboard and guitar tools' pictures, drawn by us: the on-screen piano's keys (white keys
// 18 x 76 in five shapes, black keys 12 x 46, each released and pressed; magenta is transparent
// where a black neighbour lies over a white key), the fretboard (640 x 206: frets at the tool's
// fret edges, strings on its string lines) and the two 13 x 11 fretboard marks.
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "UiResources.h"

#include <string>

namespace {

constexpr int kWhiteWidth = 18;
constexpr int kWhiteHeight = 76;
constexpr int kBlackWidth = 12;
constexpr int kBlackHeight = 46;
constexpr int kBoardWidth = 640;
constexpr int kBoardHeight = 206;
constexpr int kMarkWidth = 13;
constexpr int kMarkHeight = 11;

std::string Num(double v)
{
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

std::string Rect(double x, double y, double w, double h, const char* fill)
{
    return "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) + "\" fill=\"" +
           fill + "\"/>";
}

std::string Line(double x1, double y1, double x2, double y2, const char* stroke, double width)
{
    return "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) + "\" stroke=\"" +
           stroke + "\" stroke-width=\"" + Num(width) + "\"/>";
}

std::string SvgOpen(int w, int h)
{
    const std::string W = std::to_string(w), H = std::to_string(h);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + W + "\" height=\"" + H + "\" viewBox=\"0 0 " + W + " " +
           H + "\" shape-rendering=\"crispEdges\">";
}

// A white key standing up, its front at the bottom; the columns a black neighbour covers (left
// and right, in pixels) are magenta down to the black key's length.
std::string WhiteKey(int leftCut, int rightCut, bool pressed)
{
    std::string svg = SvgOpen(kWhiteWidth, kWhiteHeight);
    svg += Rect(0, 0, kWhiteWidth, kWhiteHeight, "#6f6f6f");
    svg += Rect(1, 0, kWhiteWidth - 2, kWhiteHeight - 1, pressed ? "#b9d3f2" : "#fdfdf8");
    svg += Rect(1, kWhiteHeight - 7, kWhiteWidth - 2, 6, pressed ? "#9cbde6" : "#e6e6dc");
    if (leftCut > 0)
        svg += Rect(0, 0, leftCut, kBlackHeight, "#ff00ff");
    if (rightCut > 0)
        svg += Rect(kWhiteWidth - rightCut, 0, rightCut, kBlackHeight, "#ff00ff");
    return svg + "</svg>";
}

std::string BlackKey(bool pressed)
{
    std::string svg = SvgOpen(kBlackWidth, kBlackHeight);
    svg += Rect(0, 0, kBlackWidth, kBlackHeight, pressed ? "#38507a" : "#141414");
    svg += Rect(2, 1, kBlackWidth - 4, kBlackHeight - 8, pressed ? "#4b6590" : "#2e2e2e");
    svg += Rect(3, 2, 2, kBlackHeight - 12, pressed ? "#7d98c4" : "#5a5a5a");
    return svg + "</svg>";
}

// The fret edges and string lines the guitar tool hit-tests against.
constexpr int kFretEdges[23] = {3, 46, 88, 128, 166, 204, 238, 272, 304, 334, 364, 390,
                                415, 440, 462, 484, 505, 524, 543, 560, 577, 592, 608};
constexpr int kStringLines[6] = {64, 78, 90, 101, 113, 125};

std::string Fretboard()
{
    std::string svg = SvgOpen(kBoardWidth, kBoardHeight);
    svg += Rect(0, 0, kBoardWidth, kBoardHeight, "#d8d2c4");
    svg += Rect(0, 54, kBoardWidth, 84, "#6b4326");   // the neck
    svg += Rect(0, 54, kBoardWidth, 2, "#3f2614");
    svg += Rect(0, 136, kBoardWidth, 2, "#3f2614");
    svg += Rect(0, 54, 4, 84, "#f2ecd9");              // the nut
    // Position dots between the frets of the usual places (3, 5, 7, 9, 12 doubled, 15, 17, 19, 21).
    const int dots[] = {3, 5, 7, 9, 15, 17, 19, 21};
    for (int fret : dots) {
        const double cx = (kFretEdges[fret - 1] + kFretEdges[fret]) / 2.0;
        svg += "<circle cx=\"" + Num(cx) + "\" cy=\"96\" r=\"4\" fill=\"#e9dfc4\"/>";
    }
    const double twelfth = (kFretEdges[11] + kFretEdges[12]) / 2.0;
    svg += "<circle cx=\"" + Num(twelfth) + "\" cy=\"84\" r=\"4\" fill=\"#e9dfc4\"/>";
    svg += "<circle cx=\"" + Num(twelfth) + "\" cy=\"108\" r=\"4\" fill=\"#e9dfc4\"/>";
    for (int i = 1; i < 23; ++i)
        svg += Rect(kFretEdges[i] - 1, 56, 2, 80, "#c9c9c9");
    // Fret numbers under the neck.
    for (int fret = 1; fret <= 22; ++fret) {
        const double cx = (kFretEdges[fret - 1] + kFretEdges[fret]) / 2.0;
        svg += "<text x=\"" + Num(cx) + "\" y=\"156\" font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"middle\" "
               "fill=\"#3a3a3a\">" + std::to_string(fret) + "</text>";
    }
    // The strings, the low ones thicker.
    for (int s = 0; s < 6; ++s) {
        svg += Line(0, kStringLines[s] + 0.5, kBoardWidth, kStringLines[s] + 0.5, "#e3e3e3", 1 + s * 0.3);
    }
    return svg + "</svg>";
}

// A held fret: a dark dot; a string not played: a cross. Magenta around them.
std::string HeldMark()
{
    std::string svg = SvgOpen(kMarkWidth, kMarkHeight);
    svg += Rect(0, 0, kMarkWidth, kMarkHeight, "#ff00ff");
    svg += "<circle cx=\"6.5\" cy=\"5.5\" r=\"5\" fill=\"#1d4fa0\" shape-rendering=\"auto\"/>";
    return svg + "</svg>";
}

std::string MutedMark()
{
    std::string svg = SvgOpen(kMarkWidth, kMarkHeight);
    svg += Rect(0, 0, kMarkWidth, kMarkHeight, "#ff00ff");
    svg += Line(2, 1, 11, 10, "#c01010", 2.2);
    svg += Line(11, 1, 2, 10, "#c01010", 2.2);
    return svg + "</svg>";
}

struct SToolPictures {
    std::string white[5][2];
    std::string black[2];
    std::string board;
    std::string held;
    std::string muted;
};

SToolPictures& Pictures()
{
    static SToolPictures pictures = [] {
        SToolPictures p;
        // C and F; D; E and B; G; A: the columns their black neighbours cover.
        const int cuts[5][2] = {{0, 8}, {5, 4}, {9, 0}, {5, 6}, {7, 4}};
        for (int i = 0; i < 5; ++i)
            for (int pressed = 0; pressed < 2; ++pressed)
                p.white[i][pressed] = WhiteKey(cuts[i][0], cuts[i][1], pressed != 0);
        for (int pressed = 0; pressed < 2; ++pressed)
            p.black[pressed] = BlackKey(pressed != 0);
        p.board = Fretboard();
        p.held = HeldMark();
        p.muted = MutedMark();
        return p;
    }();
    return pictures;
}

}  // namespace

namespace kiv {

void RegisterToolPictures()
{
    SToolPictures& p = Pictures();
    const UINT whiteIds[5] = {IDB_PIANO_KEY_CF, IDB_PIANO_KEY_D, IDB_PIANO_KEY_EB, IDB_PIANO_KEY_G, IDB_PIANO_KEY_A};
    for (int i = 0; i < 5; ++i)
        for (int pressed = 0; pressed < 2; ++pressed)
            RegisterBitmap(whiteIds[i] + UINT(pressed) * IDB_PIANO_KEY_PRESSED_OFFSET,
                           {p.white[i][pressed].c_str(), kWhiteWidth, kWhiteHeight});
    for (int pressed = 0; pressed < 2; ++pressed)
        RegisterBitmap(IDB_PIANO_KEY_BLACK + UINT(pressed) * IDB_PIANO_KEY_PRESSED_OFFSET,
                       {p.black[pressed].c_str(), kBlackWidth, kBlackHeight});
    RegisterBitmap(IDB_FRETBOARD, {p.board.c_str(), kBoardWidth, kBoardHeight});
    RegisterBitmap(IDB_FRET_HELD, {p.held.c_str(), kMarkWidth, kMarkHeight});
    RegisterBitmap(IDB_FRET_MUTED, {p.muted.c_str(), kMarkWidth, kMarkHeight});
}

}  // namespace kiv
