/*
 * Sorts a length in ticks into a row of one fixed table and answers from that row. FindRow reads
 * an index built on its first call, and the names and IsNominal go through it. The switches and
 * FirstTiedPiece rely on the order of kRows, so a moved row changes their results.
 */
#include "NoteValueTable.h"

const char* const NoteSuffix = "音符";
const char* const RestSuffix = "休止符";

// A length between two nominals takes the longer one's row: 500 lies in 481 to 720, the dotted
// quarter.
const SNoteValueRow NoteValueTable::kRows[kRowCount] = {
    {"全", 1441, 1920, 1920},
    {"副点2分", 961, 1440, 1440},
    {"2分", 721, 960, 960},
    {"副点4分", 481, 720, 720},
    {"4分", 361, 480, 480},
    {"副点8分", 321, 360, 360},
    {"4分3连", 241, 320, 320},
    {"8分", 181, 240, 240},
    {"副点16分", 161, 180, 180},
    {"8分3连", 121, 160, 160},
    {"16分", 91, 120, 120},
    {"副点32分", 81, 90, 90},
    {"16分3连", 61, 80, 80},
    {"32分", 31, 60, 60},
    {"64分", 0, 30, 30},
};

namespace {

// The row of every length from 0 to 1920: the interpreter asks for almost every symbol.
struct SRowIndex {
    signed char rows[NoteValueTable::kWholeTicks + 1];
    SRowIndex()
    {
        for (int row = 0; row < NoteValueTable::kRowCount; ++row) {
            // The ranges may leave no gap: the static index starts zeroed, so an uncovered length
            // would read as row 0.
            for (int length = NoteValueTable::kRows[row].minimum; length <= NoteValueTable::kRows[row].maximum; ++length)
                rows[length] = static_cast<signed char>(row);
        }
    }
};

}  // namespace

int NoteValueTable::FindRow(int length)
{
    static const SRowIndex s_index;
    return length < 0 || length > kWholeTicks ? -1 : s_index.rows[length];
}

int NoteValueTable::GetBeamCount(int row)
{
    switch (row) {
    case 5: case 7: case 9:
        return 1;
    case 8: case 10: case 12:
        return 2;
    case 11: case 13:
        return 3;
    default:
        return 0;
    }
}

int NoteValueTable::GetPlainUnit(int row)
{
    if (row < 0 || row >= kRowCount)
        return 0;
    switch (row) {
    case 6: return 480;
    case 9: return 240;
    case 12: return 120;
    default: return kRows[row].nominal;
    }
}

bool NoteValueTable::IsNominal(int length)
{
    const int row = FindRow(length);
    return row >= 0 && kRows[row].nominal == length;
}

int NoteValueTable::FirstTiedPiece(int length)
{
    if (length >= kWholeTicks)
        return kWholeTicks;
    if (IsNominal(length))
        return length;
    // Rows run from longest to shortest, so the first fit is the largest: 330 gives 240 and leaves
    // 90, where the triplet 320 would leave 10.
    for (const SNoteValueRow& row : kRows) {
        const int index = int(&row - kRows);
        if (!IsTripletRow(index) && row.nominal <= length)
            return row.nominal;
    }
    // Zero comes back as zero, so a loop subtracting pieces must stop there.
    return length;
}

namespace {

CString RowName(int length, const char* suffix)
{
    const int row = NoteValueTable::FindRow(length);
    if (row < 0)
        return CString();
    return FormatString("%s%s", NoteValueTable::kRows[row].name, suffix);
}

}  // namespace

CString NoteValueTable::GetNoteName(int length)
{
    return RowName(length, NoteSuffix);
}

CString NoteValueTable::GetRestName(int length)
{
    return RowName(length, RestSuffix);
}
