#pragma once
// The drum-staff assignment: which drum note (MIDI key) is written on each of the fifteen
// positions of a drum staff. Position p is staff step p - 3: 0-2 lie below the staff, 3 is the
// bottom line, 7 the middle line, 11 the top line, 12-14 above. A stored value v stands for the
// note |v|; -1 means the position has no note, and is never read as note 1.
//
// All songs share one assignment, kept as "DrumSet.ini" (section "DRUMSET ASSIGN", key "KEY",
// the fifteen values joined by ":"): the user's copy in the configuration directory, else the
// default in the data directory, else the drum set of OUTPUT 1's tone definition. Only a change
// is written back, and only to the user's copy. Every song owns one (through the song model's
// seam, see Register), and the assignment dialog works on one of its own.
//
// User-interface thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "CDrumAssignBase.h"
#include "CString.h"

class CInstrument;

class CDrumAssign : public CDrumAssignBase {
public:
    static constexpr int kPositions = 15;
    static constexpr int kUnassigned = -1;
    // GetNote and FindPosition: no such position.
    static constexpr int kNoPosition = INT32_MIN;
    static constexpr const char* kFileName = "DrumSet.ini";
    static constexpr const char* kSection = "DRUMSET ASSIGN";
    static constexpr const char* kKey = "KEY";
    // The longest value read; longer text is cut.
    static constexpr std::size_t kMaxValueBytes = 1023;

    using Values = std::array<std::int8_t, kPositions>;
    // Told the path of a file that could not be written when nobody was there to answer: the
    // destructor's write. The application shows a message box.
    using SaveFailureHandler = std::function<void(const std::string& path)>;

    // Every position unassigned, then Load.
    CDrumAssign();
    // Writes a changed assignment (Save); a failure goes to the failure handler.
    ~CDrumAssign() override;
    CDrumAssign(const CDrumAssign&) = delete;
    // Takes the other's values, marking this one changed when any differed.
    CDrumAssign& operator=(const CDrumAssign& other);

    // Installs the factory through which every song creates its own assignment. Start-up.
    static void Register();
    static void SetSaveFailureHandler(SaveFailureHandler handler);

    // The user's copy of DrumSet.ini and the shipped default.
    static std::string GetUserFilePath();
    static std::string GetDefaultFilePath();

    // Reads the user's file, else the default, else the tone definition; afterwards the
    // assignment counts as unchanged whatever it read.
    virtual void Load();
    // The fifteen numbers of the first drum set's entry for kit 0 in OUTPUT 1's tone definition;
    // false, with nothing changed, when the port has no definition, the definition no drum set
    // or the set no such entry.
    virtual bool LoadFromTone();
    // The assignment dialog's restore-defaults: the drum set of the bank (the byte that numbers
    // the definition's drum-set pages, the MSB in a horizontal file, picks the page; the other
    // byte the column), else the definition's first drum set, and in it the kit's entry. False,
    // with nothing changed, when there is none.
    bool RestoreDefaults(const CInstrument& instrument, int bankMsb, int bankLsb, int kit);
    // Writes the user's file when changed; true when nothing needed writing or the write
    // succeeded. A failed write leaves the assignment changed, so a later Save tries again.
    virtual bool Save();

    // Assigns the note to the position; the position that held the note takes the target's old
    // value (the two exchange). A note outside 0..127 or a position outside 0..14 is ignored.
    virtual void SetNote(int position, int note);
    // The stored value (-1 for none), or kNoPosition outside 0..14.
    virtual int GetNote(int position) const;
    // The lowest position holding the note, or kNoPosition; an unassigned position never
    // answers.
    virtual int FindPosition(int note) const;
    // The note a stored value stands for: |v|, or -1 for an unassigned position.
    static int ValueToNote(int value);

    const Values& GetNotes() const { return m_values; }
    // The assignment dialog writes through this; it marks the change with SetDirty.
    Values& GetNotes() { return m_values; }
    bool IsDirty() const { return m_bDirty; }
    virtual void SetDirty(bool dirty) { m_bDirty = dirty; }

    // "%d" of each value joined by ":", position 0 first.
    virtual CString Format() const;
    // Reads values from position 0 on, as the files of the Windows program were read: fields up
    // to each ":" go through the C text-to-integer rule (blanks, sign, digits; none gives 0) and
    // are stored modulo 256. An empty field ends the reading, and its position takes the value
    // of what is left (which begins with ":" and reads as 0). Fewer than fifteen values leave
    // the later positions as they were; values past the fifteenth are ignored. Every changed
    // position marks the assignment changed.
    virtual void Parse(std::string_view text);

    // The drum voice: 0 for a note written from the middle line up (position 7 on), 1 for a
    // lower or unassigned note; a stored rest's voice is its stem byte (0 upper, else 1); any
    // other event -1.
    int GetVoice(const CMusicEvent* event) const override;

private:
    void Store(int position, std::int8_t value);

    Values m_values;
    bool m_bDirty = false;
};
