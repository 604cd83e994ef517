/*
 * Takes whole-file locks with fcntl and reports a refusal as its errno value.
 */
#include "CRecordLocks.h"

#include <cerrno>
#include <fcntl.h>

int CRecordLocks::LockWhole(int fd, bool exclusive) const
{
    // Zeroed start and length cover the file to its end, however far it grows; F_OFD_SETLK also
    // needs l_pid zero.
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

const CRecordLocks& CRecordLocks::System()
{
    static const CRecordLocks locks;
    return locks;
}
