#include "CKivClipboard.h"

#include <cstdint>

#include "CArchive.h"
#include "CEventList.h"
#include "CFile.h"
#include "CPos.h"
#include "CRect.h"
#include "CSong.h"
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
            fits = it->first >= 0 && it->first <= tickSpan && CSong::CanOwn(it->second->GetOwnerId(), it->second->GetType());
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
