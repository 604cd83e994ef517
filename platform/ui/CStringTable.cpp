/*
 * Keeps one map from string id to text, which RegisterStrings fills and both LoadResString forms
 * read.
 */
#include "CStringTable.h"

#include <unordered_map>

namespace {

// Built on first use, so registering also works during static initialisation.
std::unordered_map<UINT, const char*>& Table()
{
    static std::unordered_map<UINT, const char*> table;
    return table;
}

}  // namespace

namespace kiv {

void RegisterStrings(std::span<const SStringEntry> entries)
{
    // Only the pointer is kept: the text must outlive the table.
    for (const SStringEntry& e : entries)
        Table()[e.id] = e.text;
}

bool LoadResString(UINT id, CString& text)
{
    auto it = Table().find(id);
    text = it == Table().end() ? CString() : CString(it->second);
    return it != Table().end();
}

CString LoadResString(UINT id)
{
    CString text;
    LoadResString(id, text);
    return text;
}

}  // namespace kiv
