#pragma once
// The program's texts by string id. Tables of entries are registered at start-up (the resources
// library has the program's own); a later table wins for an id both have.
#include "CString.h"
#include "WinTypes.h"

#include <span>

struct SStringEntry {
    UINT id;
    const char* text;  // UTF-8
};

namespace kiv {

void RegisterStrings(std::span<const SStringEntry> entries);
// False (and an empty text) when no table has the id.
bool LoadResString(UINT id, CString& text);
CString LoadResString(UINT id);

}  // namespace kiv
