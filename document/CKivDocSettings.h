#pragma once
// The document settings record: the profile's binary value "Doc:Settings" in section "KivDoc",
// exactly 40 bytes, ten little-endian int32 in the order of the fields below. The document keeps
// the score input method and both grid kinds itself; the other fields say which editors and tools
// were open when the last document closed, so that the next document (and the next start of the
// program) reopens them, and which editor kind File New opens in.
#include <vector>

#include "WinTypes.h"

struct CKivDocSettings {
    static constexpr UINT kBytes = 40;
    static constexpr const char* kSection = "KivDoc";
    static constexpr const char* kEntry = "Doc:Settings";
    // The grid kinds: 1 to 4 the quarter to the thirty-second note, 5 to 7 their triplets (0: no grid).
    static constexpr int kGridKinds = 7;

    int scoreInputMethod = 0;
    int gridShown = 0;
    int paletteCreated = 0;
    int keyboardToolOpen = 0;
    int guitarToolOpen = 0;
    int scoreEditorOpen = 0;
    int pianoRollEditorOpen = 0;
    int eventListEditorOpen = 0;
    int activeEditorKind = 0;  // EEditorKind
    int gridSnap = 1;

    std::vector<BYTE> ToBytes() const;
    // Takes every field from a record of exactly kBytes; false, leaving the fields, otherwise.
    // Each field is held to what the program writes there: a flag is 0 or 1, and a value the
    // program never writes (a damaged or edited profile) is the one a new record holds.
    bool FromBytes(const std::vector<BYTE>& bytes);
};

// The record as last read or written, held between documents. User-interface thread.
extern CKivDocSettings g_kivDocSettings;
