#pragma once
// One tone file (Tone/<name>.csv): the tone, drum-set and drum-key names of one sound module,
// read on demand from the file. The editors, dialogs and the score ask the instrument of an
// event's port (g_portInstruments) for names by bank and program.
//
// Names come back as the file's CP936 bytes, not as UTF-8: callers that show them convert them
// with kiv::Cp936ToUtf8. Everything here runs on the user-interface thread.
#include <map>
#include <memory>
#include <vector>

#include "CDrumSet.h"
#include "CStreamable.h"
#include "CString.h"
#include "CToneMap.h"
#include "WinTypes.h"

class CInstrument : public CStreamable {
public:
    // name: the file title (file name without folder and extension); path: the file's full path.
    CInstrument(CString name, CString path);
    ~CInstrument() override;
    CInstrument(const CInstrument&) = delete;
    CInstrument& operator=(const CInstrument&) = delete;

    void Store(CArchive& ar) const override;
    // Reads a whole tone file. Lines outside pages set the reader's state (section, orientation,
    // page number and name, page kind); a "TONE" line starts a page, which reads its own rows.
    // A page replaces an earlier one of the same number in its section. Damaged lines are
    // skipped. Marks the instrument loaded when the end of the file is reached; an exception of
    // the file leaves it unloaded.
    void Load(CArchive& ar) override;

    CString GetName() const { return m_name; }
    CString GetPath() const { return m_path; }
    bool IsLoaded() const { return m_loaded; }
    // The orientation of the last page read decides the whole instrument's.
    bool IsHorizontal() const { return m_horizontal; }

    // All three answer the empty string when nothing matches. Horizontal instruments key pages
    // by the bank MSB and take the LSB as column; vertical ones the other way round.
    CString GetToneName(int bankMsb, int bankLsb, int program) const;
    // Without a drum-set page for the bank, the drum set of bank MSB 127, LSB 0 is named.
    CString GetDrumSetName(int bankMsb, int bankLsb, int program) const;
    // bank: MSB in the high byte, LSB in the low byte. The key is the row, the drum set's program
    // the column; without a page for the bank, page 127 (horizontal) or 0 (vertical) is asked.
    CString GetDrumToneName(WORD bank, int program, int key) const;

    // The pages by key, in ascending order: the tone dialog lists them as banks.
    const std::map<WORD, std::unique_ptr<CToneMap>>& GetToneMaps() const { return m_toneMaps; }
    const std::map<WORD, std::unique_ptr<CDrumSet>>& GetDrumSets() const { return m_drumSets; }

    CDrumSet* FindDrumSet(WORD pageKey) const;
    // The drum set with the lowest page key, or null.
    CDrumSet* GetFirstDrumSet() const;
    // Append, in ascending order, the columns 0-127 in which the page of that key has cells;
    // nothing when there is no such page.
    void GetToneSubBanks(WORD pageKey, std::vector<BYTE>& columns) const;
    void GetDrumSetSubBanks(WORD pageKey, std::vector<BYTE>& columns) const;

private:
    void PageKeyAndColumn(int bankMsb, int bankLsb, WORD& pageKey, WORD& column) const;

    CString m_name;
    CString m_path;
    std::map<WORD, std::unique_ptr<CToneMap>> m_toneMaps;
    std::map<WORD, std::unique_ptr<CDrumSet>> m_drumSets;
    std::map<WORD, std::unique_ptr<CToneMap>> m_drumToneMaps;
    bool m_loaded = false;
    bool m_horizontal = false;
};
