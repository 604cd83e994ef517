#pragma once
// Where a test build checks the records of the track registers (CStUndoRegister). A register
// of one MIDI track writes only what its change log or its range found; the tests compare that
// with what a compare of the whole track finds, which a change made out of the log's hearing, or
// a range's edit that broke its promise, would tell apart. The program installs no audit, and
// its registers then pay nothing for one.
//
// User-interface thread, as the registers; installed before the first register opens.
#include <memory>
#include <optional>
#include <vector>

#include "STickRange.h"
#include "WinTypes.h"

class CMidiTrack;
class CTrackCapture;

class CTrackRecordAudit {
public:
    // What a register wrote of its edit, at its end.
    struct SWritten {
        // The register's first capture: of the whole track, or of its range's ticks.
        const CTrackCapture& before;
        // The second capture took only the ticks the change log named.
        bool keyed;
        // The bodies hold the events the edit changed; without them the register writes the
        // whole track, or nothing for a range.
        bool diff;
        const std::vector<BYTE>& undoBody;
        const std::vector<BYTE>& redoBody;
        // The moves the change log told, written after the bodies; null where it told none.
        const std::vector<BYTE>* undoMoves;
        const std::vector<BYTE>* redoMoves;
    };
    // What hears one register, from its opening to its end.
    class CWatch {
    public:
        virtual ~CWatch() = default;
        // The register records nothing: its range's edit moved events where the change log
        // could not tell them.
        virtual void MovesLost() = 0;
        virtual void Written(const CMidiTrack& track, const SWritten& written) = 0;
    };

    virtual ~CTrackRecordAudit() = default;
    // A register of the track opens, the edit not yet made; keys: its range, where it has one.
    virtual std::unique_ptr<CWatch> Watch(const CMidiTrack& track, const std::optional<STickRange>& keys) = 0;

    // The audit the registers opened from now on tell (null: none).
    static void Install(CTrackRecordAudit* audit);
    static CTrackRecordAudit* Installed();
};
