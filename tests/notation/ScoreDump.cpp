/*
 * Turns a symbol array into text in two passes. The first numbers the symbols by their place in
 * the array; the second writes a line for each and uses those numbers for ties, groups and slurs.
 * Because links appear as indices and not addresses, dumps of two separately built arrays can be
 * compared as strings.
 */
#include "ScoreDump.h"

#include <string>
#include <unordered_map>

#include "CAbstractScoreItem.h"
#include "CRestItem.h"
#include "CScoreItemArray.h"
#include "CSingleNoteItem.h"
#include "CString.h"

namespace {

std::string Kind(int kind)
{
    // Names may be padded with blanks: "Single  " becomes "Single", while "Dynamics" has no blank,
    // so find gives npos and the whole name stays.
    std::string name = GetScoreItemKindName(kind);
    return name.substr(0, name.find(' '));
}

const char* AccidentalText(int accidental)
{
    switch (accidental) {
    case COneNoteItem::kSharp: return "#";
    case COneNoteItem::kFlat: return "b";
    case COneNoteItem::kNatural: return "nat";
    default: return "?";
    }
}

}  // namespace

std::string DumpSymbols(const CScoreItemArray& array)
{
    // Filled completely before any line is written, since a tie or group can point forward to a
    // later symbol.
    std::unordered_map<const CAbstractScoreItem*, int> index;
    for (const auto& entry : array)
        index.emplace(entry.second, int(index.size()));
    // Gives "-" for a null link and "?" for a symbol outside this array; the pointer is only
    // looked up, not dereferenced.
    const auto ref = [&index](const CAbstractScoreItem* item) {
        auto it = index.find(item);
        return item == nullptr ? std::string("-") : it == index.end() ? std::string("?") : std::to_string(it->second);
    };
    std::string out;
    for (const auto& entry : array) {
        const CAbstractScoreItem* item = entry.second;
        // t= is the key the symbol is filed under, which can differ from its own tick if it was
        // moved after insertion.
        std::string line = FormatString("%d %s t=%d l=%d", index[item], Kind(item->GetKind()).c_str(), entry.first,
                                        item->GetLength())
                               .str();
        if (const CSingleNoteItem* note = AsNoteItem(item)) {
            line += " n=" + std::to_string(note->GetDisplayNote());
            if (note->GetEventNote() != note->GetDisplayNote())
                line += "(" + std::to_string(note->GetEventNote()) + ")";
            line += note->GetStem() ? " st=d" : " st=u";
            if (note->IsTied())
                line += " tie=" + ref(note->GetPrevious()) + "," + ref(note->GetNext());
            if (note->GetKind() == SIK_BEAM_NOTE || note->GetKind() == SIK_MULTI_NOTE)
                line += " grp=" + ref(note->GetGroupPrevious()) + "," + ref(note->GetGroupNext());
            if (note->GetAccidental() != COneNoteItem::kNoAccidental) {
                line += note->ShowsAccidental() ? std::string(" acc=") + AccidentalText(note->GetAccidental())
                                                : std::string(" acc=(") + AccidentalText(note->GetAccidental()) + ")";
            }
            if (note->IsBeamed())
                line += " bare";
            if (note->GetValue32())
                line += " other";
            if (note->IsTripletNote())
                line += " 3";
            if (note->GetSlurFrom())
                line += " slur=" + ref(note->GetSlurFrom());
        } else if (item->GetKind() == SIK_REST && item->GetStem() != 0) {
            line += " st=" + std::to_string(item->GetStem());
        }
        out += line + "\n";
    }
    return out;
}
