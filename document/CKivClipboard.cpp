#include "CKivClipboard.h"

#include <cstdint>

#include "CArchive.h"
#include "CBeatEvent.h"
#include "CEventList.h"
#include "CFile.h"
#include "CMidiEvent.h"
#include "CPos.h"
#include "CRect.h"
#include "CSong.h"
#include "CTempoEvent.h"
#include "Clipboard.h"
#include "EEditTool.h"
#include "EEditorKind.h"

namespace {

constexpr int kEditorRows = 3;
constexpr int kModeColumns = 3;
constexpr const char* kFormatNames[kEditorRows][kModeColumns] = {
    {"KivApp:Score:mode_select", "KivApp:Score:mode_measure", "KivApp:Score:mode_track"},
    {"KivApp:Piano:mode_select", "KivApp:Piano:mode_measure", "KivApp:Piano:mode_track"},
    {"KivApp:Event:mode_select", "KivApp:Event:mode_measure", "KivApp:Event:mode_track"},
};
constexpr int kHeaderBytes = 16;
// Relative keys lie in -127..0: read from this base they stay there.
constexpr int kRelativeKeyBase = 127;
constexpr int kMaxKeySpan = 127;

// The widest values the program makes of its own, its dialogs or the Standard MIDI File reader: a
// time signature's numerator is one byte of a file and its denominator a power of two up to 128;
// a tempo is three bytes of a file (microseconds a quarter).
constexpr int kMaxNumerator = 255;
constexpr int kMaxDenominator = 128;
constexpr int kMaxTempo = 0xFFFFFF;

// Whether every value of the event is one the program makes. The song model takes more (a time
// signature of half a billion beats a bar), which a paste would then lay out and draw for half a
// minute: a record from outside that holds such a value is damaged.
bool HoldsOnlyValuesWeMake(const CMusicEvent& event)
{
    switch (event.GetType()) {
    case EET_BEAT: {
        const auto& beat = static_cast<const CBeatEvent&>(event);
        const int denominator = beat.GetDenominator();
        return beat.GetNumerator() >= 1 && beat.GetNumerator() <= kMaxNumerator && denominator >= 1
            && denominator <= kMaxDenominator && (denominator & (denominator - 1)) == 0;
    }
    case EET_TEMPO: {
        const int tempo = static_cast<const CTempoEvent&>(event).GetTempo();
        return tempo >= 1 && tempo <= kMaxTempo;
    }
    case EET_MIDI: {
        // A rest is no longer than a note may be (a note's length is taken into that as it loads).
        const auto& midi = static_cast<const CMidiEvent&>(event);
        return midi.GetKind() != MEK_REST || (midi.GetLength() >= 0 && midi.GetLength() <= CMidiEvent::kMaxNoteLength);
    }
    default:
        return true;
    }
}

int RowOf(int editorKind)
{
    return editorKind == EDITOR_PIANO_ROLL ? 1 : editorKind == EDITOR_EVENT_LIST ? 2 : 0;
}

int ColumnOf(int editTool)
{
    return editTool == EDIT_TOOL_BAR_UNIT ? 1 : editTool == EDIT_TOOL_TRACK_UNIT ? 2 : 0;
}

}  // namespace

void CKivClipboard::RegisterFormats()
{
    for (const auto& row : kFormatNames)
        for (const char* name : row)
            kiv::RegisterClipboardFormat(name);
}

UINT CKivClipboard::GetFormat(int editorKind, int editTool)
{
    return kiv::RegisterClipboardFormat(kFormatNames[RowOf(editorKind)][ColumnOf(editTool)]);
}

bool CKivClipboard::HasRelativeKeys(int editorKind, int editTool)
{
    return RowOf(editorKind) == 1 && ColumnOf(editTool) == 0;
}

std::vector<BYTE> CKivClipboard::Write(int tickSpan, int keySpan, const CEventList& events)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << std::int32_t(0) << std::int32_t(tickSpan) << std::int32_t(0) << std::int32_t(keySpan);
        events.Store(ar);
        ar.Close();
    }
    return file.Detach();
}

bool CKivClipboard::Read(const BYTE* data, size_t size, bool relativeKeys, CEventList& out, CRect& area)
{
    out.RemoveAll();
    area = CRect(0, 0, 0, 0);
    if (!data || size < size_t(kHeaderBytes))
        return false;
    try {
        CMemFile file(std::vector<BYTE>(data, data + size));
        CArchive ar(&file, CArchive::load);
        std::int32_t zero1 = 0, tickSpan = 0, zero2 = 0, keySpan = 0;
        ar >> zero1 >> tickSpan >> zero2 >> keySpan;
        if (zero1 != 0 || zero2 != 0 || tickSpan < 0 || tickSpan >= g_nOpenEndTick || keySpan < 0 || keySpan > kMaxKeySpan)
            return false;
        // The record's serials name events of whatever song it was copied from; they are renewed
        // before anything is pasted, and must not push this song's serial counter up to the end
        // of its range.
        CMusicEvent::ForeignSerials foreign;
        out.LoadWithKeyBase(ar, relativeKeys ? kRelativeKeyBase : 0);
        bool fits = ar.BytesLeft() == 0;
        // Each event as the song file holds it: its values were checked as it loaded, and it
        // belongs to a track of its kind, so wherever its owner takes it, the song saves and
        // opens again.
        for (auto it = out.begin(); fits && it != out.end(); ++it)
            fits = it->first >= 0 && it->first <= tickSpan && CSong::CanOwn(it->second->GetOwnerId(), it->second->GetType())
                && HoldsOnlyValuesWeMake(*it->second);
        if (!fits) {
            out.RemoveAll();
            return false;
        }
        area = CRect(0, keySpan, tickSpan, 0);
        return true;
    } catch (const std::exception&) {  // the archive's format and end-of-file errors
        out.RemoveAll();
        return false;
    }
}
