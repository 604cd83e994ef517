#pragma once
// The registry of tone files: every Tone/*.csv of the data directory is registered at start-up
// (not read), and each of the two output ports may name one of them as its tone definition.
// User-interface thread only.
#include <map>
#include <memory>
#include <vector>

#include "CInstrument.h"
#include "CString.h"
#include "WinTypes.h"

// Every registered tone file, in file-name order; owns them.
extern std::vector<std::unique_ptr<CInstrument>> g_instruments;
// Output-port index (0 = OUTPUT 1, 1 = OUTPUT 2) to the loaded tone definition of that port; not
// owning. A port without an entry has no tone definition, and callers must cope with that.
extern std::map<WORD, CInstrument*> g_portInstruments;

// Registers every file of <data directory>/Tone whose extension is .csv (in any letter case).
// TRUE when at least one file was registered.
BOOL LoadToneFiles();

// The instrument named after the path's file title; with loadNow its file is read at once
// (a file that cannot be opened throws CFileException).
std::unique_ptr<CInstrument> CreateInstrument(const CString& path, BOOL loadNow);

// Reads the instrument's file once: FALSE for null, for an instrument already loaded and for a
// file that no longer exists. A file that exists but cannot be read throws CFileException.
BOOL LoadInstrument(CInstrument* instrument);

// The first registered instrument whose name equals the text byte for byte (case matters).
CInstrument* FindInstrument(const CString& name);

// The port settings' step for one output port: when the name is not empty and finds a tone file,
// the file is loaded (once) and becomes the port's entry of g_portInstruments. Otherwise the
// port keeps the entry it had, and the answer is FALSE.
BOOL SetPortInstrument(WORD portIndex, const CString& name);

// At exit: deletes every registered instrument and forgets the ports' entries with them.
void FreeInstruments();
