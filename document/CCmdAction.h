#pragma once
// The application's side of the undo framework: it knows what a snapshot holds. The framework
// hands it a packet (the snapshot's header) and an archive; in store mode the action writes the
// state the packet names, in load mode it reads that state back and applies it.
#include <exception>

class CArchive;
class CCmdPacket;

class CCmdAction {
public:
    virtual ~CCmdAction() = default;

    // Store mode: writes the snapshot; file errors pass out to the framework, which then keeps
    // no file. Load mode: reads and applies the snapshot.
    virtual void Serialize(CCmdPacket* packet, CArchive& ar) {}
    // A snapshot file could not be written or read (a CFileException or CArchiveException):
    // tells the user.
    virtual void ReportSnapshotError(std::exception_ptr error) {}
};
