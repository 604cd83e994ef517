// The mixer's skin, drawn by us: the master strip's and the channel strips' backgrounds, their
// buttons and check boxes, the volume slider, the knob face, the level meters and the mesh that
// dims a strip. Pixel art on whole pixels (crisp edges), so that it stays sharp drawn at twice
// its size. Letters and digits come from two small pixel fonts of our own.
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "UiResources.h"

#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kFace[] = "#c8ccd2";
constexpr char kLight[] = "#f2f4f6";
constexpr char kShadow[] = "#7c828a";
constexpr char kDark[] = "#3e434a";
constexpr char kWell[] = "#a7adb5";
constexpr char kPanel[] = "#f7f8f1";
constexpr char kInk[] = "#30343a";
constexpr char kKey[] = "#ff00ff";  // the knob face's transparent colour

// A picture being drawn: rectangles on a grid of whole pixels.
class CPicture {
public:
    CPicture(int width, int height) : m_width(width), m_height(height) {}

    void Fill(int x, int y, int w, int h, const char* colour)
    {
        m_body += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(w) +
                  "\" height=\"" + std::to_string(h) + "\" fill=\"" + colour + "\"/>";
    }
    // A face standing out (light top and left edges, dark bottom and right) or pressed in.
    void Raised(int x, int y, int w, int h, const char* face)
    {
        Fill(x, y, w, h, kShadow);
        Fill(x, y, w - 1, h - 1, kLight);
        Fill(x + 1, y + 1, w - 2, h - 2, face);
    }
    void Sunken(int x, int y, int w, int h, const char* face)
    {
        Fill(x, y, w, h, kLight);
        Fill(x, y, w - 1, h - 1, kShadow);
        Fill(x + 1, y + 1, w - 2, h - 2, face);
    }
    // Pixels of a glyph given as rows of '#' and '.'.
    void Glyph(int x, int y, const std::vector<std::string>& rows, const char* colour)
    {
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < int(rows[std::size_t(r)].size()); ++c)
                if (rows[std::size_t(r)][std::size_t(c)] == '#')
                    Fill(x + c, y + r, 1, 1, colour);
    }
    void Raw(const std::string& svg) { m_body += svg; }
    std::string Svg() const
    {
        const std::string w = std::to_string(m_width), h = std::to_string(m_height);
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
               " " + h + "\" shape-rendering=\"crispEdges\">" + m_body + "</svg>";
    }

private:
    int m_width;
    int m_height;
    std::string m_body;
};

// Digits and the strips' letters, 4 x 7 (letters 5 x 7).
const std::map<char, std::vector<std::string>>& LargeFont()
{
    static const std::map<char, std::vector<std::string>> font = {
        {'0', {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
        {'1', {".#..", "##..", ".#..", ".#..", ".#..", ".#..", "###."}},
        {'2', {".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"}},
        {'3', {"###.", "...#", "...#", ".##.", "...#", "...#", "###."}},
        {'4', {"#..#", "#..#", "#..#", "####", "...#", "...#", "...#"}},
        {'5', {"####", "#...", "#...", "###.", "...#", "...#", "###."}},
        {'6', {".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."}},
        {'7', {"####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."}},
        {'8', {".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##."}},
        {'9', {".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'S', {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    };
    return font;
}

// Small letters, 3 x 5.
const std::map<char, std::vector<std::string>>& SmallFont()
{
    static const std::map<char, std::vector<std::string>> font = {
        {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
        {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
        {'L', {"#..", "#..", "#..", "#..", "###"}}, {'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
        {'R', {"##.", "#.#", "##.", "#.#", "#.#"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    };
    return font;
}

int TextWidth(const std::string& text, const std::map<char, std::vector<std::string>>& font)
{
    int width = 0;
    for (char c : text)
        width += int(font.at(c).front().size()) + 1;
    return width - 1;
}

void Text(CPicture& p, int x, int y, const std::string& text, const std::map<char, std::vector<std::string>>& font,
          const char* colour)
{
    for (char c : text) {
        p.Glyph(x, y, font.at(c), colour);
        x += int(font.at(c).front().size()) + 1;
    }
}

// A square button of the check boxes (12 x 12 or 11 x 12) with centred large text; lit: pressed
// in on a lamp's colour.
std::string LetterButton(int w, int h, const std::string& text, bool lit, const char* lamp)
{
    CPicture p(w, h);
    if (lit)
        p.Sunken(0, 0, w, h, lamp);
    else
        p.Raised(0, 0, w, h, kFace);
    const int tw = TextWidth(text, LargeFont());
    Text(p, (w - tw) / 2 + (lit ? 1 : 0), (h - 7) / 2 + (lit ? 1 : 0), text, LargeFont(), lit ? kInk : "#4d535b");
    return p.Svg();
}

// The copy-values icon: two sheets, the front one over the back one.
void CopyIcon(CPicture& p, int x, int y)
{
    p.Fill(x + 1, y + 1, 6, 6, kDark);
    p.Fill(x + 2, y + 2, 4, 4, kPanel);
    p.Fill(x + 3, y + 3, 6, 6, kDark);
    p.Fill(x + 4, y + 4, 4, 4, "#ffffff");
}

// The fade icon: a wedge falling to the right.
void FadeIcon(CPicture& p, int x, int y, const char* colour)
{
    for (int i = 0; i < 7; ++i)
        p.Fill(x + 1 + i, y + 2 + i, 7 - i, 1, colour);
}

// What a strip's and the master strip's backgrounds share: the face and its edges.
void StripFace(CPicture& p, int w, int h)
{
    p.Fill(0, 0, w, h, kFace);
    p.Fill(0, 0, w, 1, kLight);
    p.Fill(0, h - 1, w, 1, kShadow);
}

// A check box's place pressed in, showing what it shows while checked.
void PressedBox(CPicture& p, int x, int y, int w, int h, const std::string& letter, const char* lamp)
{
    p.Sunken(x, y, w, h, lamp);
    const int tw = TextWidth(letter, LargeFont());
    Text(p, x + (w - tw) / 2 + 1, y + (h - 7) / 2 + 1, letter, LargeFont(), kInk);
}

// The channel strip (418 x 20): name and tone panels, the lamp's well, and pressed-in places for
// the copy button and the mute, solo and record boxes.
std::string StripBackground()
{
    CPicture p(418, 20);
    StripFace(p, 418, 20);
    p.Sunken(22, 4, 76, 15, kPanel);
    p.Sunken(342, 4, 75, 15, kPanel);
    p.Fill(99, 3, 5, 14, kDark);
    p.Sunken(109, 4, 12, 12, kWell);
    CopyIcon(p, 110, 5);
    PressedBox(p, 228, 4, 11, 12, "M", "#f0625a");
    PressedBox(p, 243, 4, 11, 12, "S", "#f5c842");
    PressedBox(p, 258, 4, 11, 12, "R", "#ef4a3c");
    return p.Svg();
}

// The master strip (418 x 20): a speaker before the volume, pressed-in places for the fade box,
// the fade button and the copy button, and L and R before the two meters.
std::string MasterBackground()
{
    CPicture p(418, 20);
    StripFace(p, 418, 20);
    p.Fill(24, 7, 3, 6, kDark);
    for (int i = 0; i < 5; ++i)
        p.Fill(27 + i, 6 - i, 1, 8 + 2 * i, kDark);
    p.Fill(35, 7, 1, 6, kShadow);
    p.Fill(38, 5, 1, 10, kShadow);
    p.Sunken(127, 4, 12, 12, "#7fb6f0");
    FadeIcon(p, 128, 5, "#1d4f8c");
    p.Sunken(145, 4, 25, 12, "#7fb6f0");
    Text(p, 146 + (25 - TextWidth("FADE", SmallFont())) / 2, 8, "FADE", SmallFont(), "#1d4f8c");
    p.Sunken(185, 4, 12, 12, kWell);
    CopyIcon(p, 186, 5);
    p.Fill(340, 2, 76, 16, kDark);
    Text(p, 337, 3, "L", SmallFont(), kDark);
    Text(p, 337, 11, "R", SmallFont(), kDark);
    return p.Svg();
}

std::string MasterActive(bool on)
{
    CPicture p(12, 12);
    if (on) {
        p.Sunken(0, 0, 12, 12, "#2c3a2e");
        p.Fill(4, 4, 4, 4, "#39e35a");
        p.Fill(5, 3, 2, 6, "#39e35a");
        p.Fill(3, 5, 6, 2, "#39e35a");
    } else {
        p.Raised(0, 0, 12, 12, kFace);
        p.Fill(4, 4, 4, 4, "#5b6169");
        p.Fill(5, 3, 2, 6, "#5b6169");
        p.Fill(3, 5, 6, 2, "#5b6169");
    }
    return p.Svg();
}

std::string FadeBox(bool enabled)
{
    CPicture p(12, 12);
    p.Raised(0, 0, 12, 12, kFace);
    FadeIcon(p, 1, 1, enabled ? "#1d4f8c" : "#9aa0a8");
    return p.Svg();
}

std::string FadeButton(bool enabled)
{
    CPicture p(25, 12);
    p.Raised(0, 0, 25, 12, kFace);
    Text(p, (25 - TextWidth("FADE", SmallFont())) / 2, 3, "FADE", SmallFont(), enabled ? kInk : "#9aa0a8");
    return p.Svg();
}

std::string CopyButton()
{
    CPicture p(12, 12);
    p.Raised(0, 0, 12, 12, kFace);
    CopyIcon(p, 0, 0);
    return p.Svg();
}

// The volume slider's channel (76 x 16): a groove with marks below it.
std::string SliderChannel()
{
    CPicture p(76, 16);
    p.Fill(0, 0, 76, 16, kFace);
    p.Fill(3, 6, 70, 1, kShadow);
    p.Fill(3, 7, 70, 2, "#262a2f");
    p.Fill(3, 9, 70, 1, kLight);
    for (int x = 4; x < 73; x += 8)
        p.Fill(x, 12, 1, 2, kShadow);
    return p.Svg();
}

std::string SliderThumb()
{
    CPicture p(8, 12);
    p.Fill(0, 0, 8, 12, kDark);
    p.Fill(0, 0, 7, 11, "#ffffff");
    p.Fill(1, 1, 6, 10, "#dfe3e8");
    p.Fill(3, 2, 2, 8, kShadow);
    return p.Svg();
}

// The knob's face (15 x 15) on the key colour; its pointer is drawn over it.
std::string KnobFace()
{
    CPicture p(15, 15);
    p.Fill(0, 0, 15, 15, kKey);
    p.Raw("<circle cx=\"7.5\" cy=\"7.5\" r=\"7.2\" fill=\"#2f3338\"/>");
    p.Raw("<circle cx=\"7.5\" cy=\"7.5\" r=\"6.2\" fill=\"#9ca3ac\"/>");
    p.Raw("<circle cx=\"7\" cy=\"7\" r=\"4.6\" fill=\"#c3c9d0\"/>");
    return p.Svg();
}

// The level meters (74 x 6): unlit cells, and the lit ones green, then yellow, then red.
std::string Meter(bool lit)
{
    CPicture p(74, 6);
    p.Fill(0, 0, 74, 6, "#15171a");
    for (int x = 0; x < 74; x += 3) {
        const char* colour = !lit ? "#2b3a2d" : x < 52 ? "#3ddc4a" : x < 64 ? "#f2d23a" : "#ef3b2d";
        p.Fill(x, 0, 2, 6, colour);
    }
    return p.Svg();
}

// The TAB strip's volume buttons (38 x 16): an arrow and VOL.
std::string VolumeButton(bool up, bool pressed)
{
    CPicture p(38, 16);
    if (pressed)
        p.Sunken(0, 0, 38, 16, kWell);
    else
        p.Raised(0, 0, 38, 16, kFace);
    const int d = pressed ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        const int row = up ? 5 + i : 8 - i;
        p.Fill(7 - i + d, row + d, 1 + 2 * i, 1, kDark);
    }
    Text(p, 17 + d, 5 + d, "VOL", SmallFont(), kInk);
    return p.Svg();
}

std::string EmptyFace()
{
    CPicture p(15, 16);
    p.Raised(0, 0, 15, 16, kFace);
    return p.Svg();
}

// 8 x 8 of grey and white (white is transparent where it is laid over a control).
std::string Mesh()
{
    CPicture p(8, 8);
    p.Fill(0, 0, 8, 8, "#ffffff");
    for (int y = 0; y < 8; ++y)
        for (int x = (y % 2); x < 8; x += 2)
            p.Fill(x, y, 1, 1, "#808080");
    return p.Svg();
}

struct SSkin {
    UINT id;
    int width;
    int height;
    std::string svg;
};

// Kept for the life of the program: the registry refers to the texts.
std::vector<SSkin>& Skins()
{
    static std::vector<SSkin> skins = [] {
        std::vector<SSkin> s = {
            {IDB_MIXER_MASTER, 418, 20, MasterBackground()},
            {IDB_MIXER_STRIP, 418, 20, StripBackground()},
            {IDB_MIXER_ACTIVE, 12, 12, MasterActive(false)},
            {IDB_MIXER_ACTIVE_ON, 12, 12, MasterActive(true)},
            {IDB_MIXER_FADE_BOX, 12, 12, FadeBox(true)},
            {IDB_MIXER_FADE_BOX_OFF, 12, 12, FadeBox(false)},
            {IDB_MIXER_FADE_BUTTON, 25, 12, FadeButton(true)},
            {IDB_MIXER_FADE_BUTTON_OFF, 25, 12, FadeButton(false)},
            {IDB_MIXER_COPY, 12, 12, CopyButton()},
            {IDB_MIXER_SLIDER, 76, 16, SliderChannel()},
            {IDB_MIXER_THUMB, 8, 12, SliderThumb()},
            {IDB_MIXER_METER, 74, 6, Meter(false)},
            {IDB_MIXER_METER_BAR, 74, 6, Meter(true)},
            {IDB_MIXER_KNOB, 15, 15, KnobFace()},
            {IDB_MIXER_MUTE, 11, 12, LetterButton(11, 12, "M", false, nullptr)},
            {IDB_MIXER_SOLO, 11, 12, LetterButton(11, 12, "S", false, nullptr)},
            {IDB_MIXER_RECORD, 11, 12, LetterButton(11, 12, "R", false, nullptr)},
            {IDB_MIXER_TAB, 12, 12, LetterButton(12, 12, "T", false, nullptr)},
            {IDB_MIXER_TAB_ON, 12, 12, LetterButton(12, 12, "T", true, "#ffd35c")},
            {IDB_MIXER_VOLUME_DOWN, 38, 16, VolumeButton(false, false)},
            {IDB_MIXER_VOLUME_DOWN_PRESSED, 38, 16, VolumeButton(false, true)},
            {IDB_MIXER_VOLUME_UP, 38, 16, VolumeButton(true, false)},
            {IDB_MIXER_VOLUME_UP_PRESSED, 38, 16, VolumeButton(true, true)},
            {IDB_MIXER_NO_RECORD, 15, 16, EmptyFace()},
            {IDB_MIXER_MESH, 8, 8, Mesh()},
        };
        for (int n = 0; n < 16; ++n) {
            s.push_back({IDB_MIXER_TRACK_NUMBER + UINT(n), 12, 12, LetterButton(12, 12, std::to_string(n + 1), false, nullptr)});
            s.push_back({IDB_MIXER_TRACK_NUMBER_ON + UINT(n), 12, 12, LetterButton(12, 12, std::to_string(n + 1), true, "#ffd35c")});
        }
        return s;
    }();
    return skins;
}

}  // namespace

namespace kiv {

void RegisterMixerSkins()
{
    for (const SSkin& skin : Skins())
        RegisterBitmap(skin.id, {skin.svg.c_str(), skin.width, skin.height});
}

}  // namespace kiv
