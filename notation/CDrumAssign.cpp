/*
 * Keeps a table of signed bytes, one for each drum position, and maps notes to positions and to
 * voices. Construction loads it from the user's file, else the default file, else the first drum
 * set of port 0's instrument; destruction writes changes back to the user's file. Store sets the
 * dirty flag when a value really changes, and Save writes only when it is set, so a table that was
 * merely read leaves the file alone.
 */
#include "CDrumAssign.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "CInstrument.h"
#include "CMidiEvent.h"
#include "CPrivateProfile.h"
#include "ProgramDirectory.h"
#include "ToneFiles.h"

namespace {

CDrumAssign::SaveFailureHandler& FailureHandler()
{
    static CDrumAssign::SaveFailureHandler s_handler;
    return s_handler;
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string ReadKey(const std::string& path)
{
    if (!FileExists(path))
        return {};
    std::string text = kiv::GetPrivateProfileString(CDrumAssign::kSection, CDrumAssign::kKey, "", path);
    if (text.size() > CDrumAssign::kMaxValueBytes)
        text.resize(CDrumAssign::kMaxValueBytes);
    return text;
}

// The C rule: leading blanks, an optional sign, then digits up to the first other character;
// no digits give 0. Wraps instead of overflowing, which leaves the low byte exact.
std::int8_t TextToByte(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + std::uint32_t(text[i] - '0');
    if (negative)
        value = 0u - value;
    // 300 keeps its low byte 44, 200 becomes -56 and -1 stays -1.
    return std::int8_t(std::uint8_t(value & 0xFF));
}

}  // namespace

CDrumAssign::CDrumAssign()
{
    // Filled first, as Load may find no source or a text with fewer values than positions; what it
    // does not store stays unassigned.
    m_values.fill(kUnassigned);
    CDrumAssign::Load();
}

CDrumAssign::~CDrumAssign()
{
    if (!CDrumAssign::Save()) {
        if (const SaveFailureHandler& handler = FailureHandler())
            handler(GetUserFilePath());
    }
}

CDrumAssign& CDrumAssign::operator=(const CDrumAssign& other)
{
    if (this != &other && m_values != other.m_values) {
        m_values = other.m_values;
        m_bDirty = true;
    }
    return *this;
}

void CDrumAssign::Register()
{
    CDrumAssignBase::SetFactory([]() -> std::unique_ptr<CDrumAssignBase> { return std::make_unique<CDrumAssign>(); });
}

void CDrumAssign::SetSaveFailureHandler(SaveFailureHandler handler)
{
    FailureHandler() = std::move(handler);
}

std::string CDrumAssign::GetUserFilePath()
{
    return kiv::GetConfigDirectory() + kFileName;
}

std::string CDrumAssign::GetDefaultFilePath()
{
    return kiv::GetDataDirectory() + kFileName;
}

void CDrumAssign::Load()
{
    std::string text = ReadKey(GetUserFilePath());
    if (text.empty())
        text = ReadKey(GetDefaultFilePath());
    if (text.empty())
        LoadFromTone();
    else
        Parse(text);
    // What was read is what the files hold: nothing to write back.
    m_bDirty = false;
}

bool CDrumAssign::LoadFromTone()
{
    auto it = g_portInstruments.find(0);
    if (it == g_portInstruments.end() || !it->second)
        return false;
    const CDrumSet* set = it->second->GetFirstDrumSet();
    CDrumToneItem item;
    if (!set || !set->FindItem(0, 0, item))
        return false;
    for (int p = 0; p < kPositions; ++p)
        Store(p, item.m_assign[size_t(p)]);
    return true;
}

bool CDrumAssign::RestoreDefaults(const CInstrument& instrument, int bankMsb, int bankLsb, int kit)
{
    // A horizontal instrument swaps the roles of the bank bytes: with MSB 1 and LSB 2 it looks for
    // page 1, column 2, any other for page 2, column 1. An unknown page falls back to the first
    // drum set, still at that column and kit; if that fails too, the table is unchanged.
    const bool horizontal = instrument.IsHorizontal();
    const WORD page = WORD(horizontal ? bankMsb : bankLsb);
    const WORD column = WORD(horizontal ? bankLsb : bankMsb);
    const CDrumSet* set = instrument.FindDrumSet(page);
    if (!set)
        set = instrument.GetFirstDrumSet();
    CDrumToneItem item;
    if (!set || !set->FindItem(column, kit, item))
        return false;
    for (int p = 0; p < kPositions; ++p)
        Store(p, item.m_assign[size_t(p)]);
    return true;
}

bool CDrumAssign::Save()
{
    if (!m_bDirty)
        return true;
    // A failed write leaves the flag set, so the next Save tries again.
    if (!kiv::WritePrivateProfileString(kSection, kKey, Format().c_str(), GetUserFilePath()))
        return false;
    m_bDirty = false;
    return true;
}

void CDrumAssign::SetNote(int position, int note)
{
    if (note < 0 || note > 127 || position < 0 || position >= kPositions)
        return;
    // Swaps instead of leaving the note at two positions: if position 2 holds 38 and position 5
    // holds 42, SetNote(5, 38) gives 42 to position 2, then 38 to position 5. The holder comes
    // first because the second Store overwrites the old value.
    const int holder = FindPosition(note);
    if (holder != kNoPosition)
        Store(holder, m_values[size_t(position)]);
    Store(position, std::int8_t(note));
}

int CDrumAssign::GetNote(int position) const
{
    if (position < 0 || position >= kPositions)
        return kNoPosition;
    return m_values[size_t(position)];
}

int CDrumAssign::ValueToNote(int value)
{
    // Tested before the sign is dropped, or an unassigned position would pass for a note.
    return value == kUnassigned ? -1 : std::abs(value);
}

int CDrumAssign::FindPosition(int note) const
{
    // Unassigned positions read as -1, so a search for -1 would otherwise find the first of them.
    if (note < 0)
        return kNoPosition;
    for (int p = 0; p < kPositions; ++p) {
        if (ValueToNote(m_values[size_t(p)]) == note)
            return p;
    }
    return kNoPosition;
}

CString CDrumAssign::Format() const
{
    CString text;
    for (int p = 0; p < kPositions; ++p)
        text.AppendFormat(p == 0 ? "%d" : ":%d", int(m_values[size_t(p)]));
    return text;
}

void CDrumAssign::Parse(std::string_view text)
{
    int position = 0;
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':')) {
        // An empty field ends the reading: "36::38" stores 36, then 0 for the remainder, which
        // starts with a colon and so has no leading digits.
        if (colon == 0)
            break;
        Store(position++, TextToByte(text.substr(0, colon)));
        text.remove_prefix(colon + 1);
    }
    if (!text.empty())
        Store(position, TextToByte(text));
}

void CDrumAssign::Store(int position, std::int8_t value)
{
    // Positions past the last are dropped here, which lets Parse count on beyond the end; an equal
    // value does not touch the dirty flag.
    if (position < 0 || position >= kPositions || m_values[size_t(position)] == value)
        return;
    m_values[size_t(position)] = value;
    m_bDirty = true;
}

int CDrumAssign::GetVoice(const CMusicEvent* event) const
{
    if (!event || event->GetType() != EET_MIDI)
        return -1;
    const auto* midi = static_cast<const CMidiEvent*>(event);
    switch (midi->GetKind()) {
    case MEK_NOTE: {
        const int position = FindPosition(midi->GetA());
        // Positions from 7 up go to voice 0; lower ones, and notes without a position, go to voice
        // 1.
        return position != kNoPosition && position >= 7 ? 0 : 1;
    }
    case MEK_REST:
        return midi->GetStem() != 0 ? 1 : 0;
    default:
        return -1;
    }
}
