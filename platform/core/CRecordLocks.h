#pragma once
// The record locks by which a save's new file tells a cleanup that its writer lives (CAtomicFile):
// a lock on the whole file owned by the open file description, not the process, so that it
// conflicts with one taken through any other opening of the file, in this process or another, on
// this machine or, over a network file system, on another one.
//
// System() makes the system's calls. A test hands CAtomicFile (and the document that saves
// through it) one of its own, answering as a file system of its choice would: one without record
// locks, or one whose lock call fails.
class CRecordLocks {
public:
    virtual ~CRecordLocks() = default;

    // Takes a shared (exclusive false) or exclusive lock on the whole file open at fd, without
    // waiting. 0 when taken, else the errno of the refusal: EAGAIN or EACCES while another opening
    // holds a conflicting lock; EINVAL, ENOLCK, EOPNOTSUPP or ENOSYS from a file system that keeps
    // no record locks; anything else (EIO) when the file system failed to answer.
    virtual int LockWhole(int fd, bool exclusive) const;

    // The system's locks; one instance for the process, usable from any thread.
    static const CRecordLocks& System();
};
