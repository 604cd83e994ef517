#pragma once
// Replacing a file whole: the bytes go to a new file beside the target, which is flushed to disk
// and closed with every error checked, and only then renamed over the target. A write that fails
// anywhere (a full disk, the file-size limit, a read-only folder) leaves the old file byte for
// byte and no temporary file behind. A new file gets the permissions the process's umask allows,
// a replaced one keeps the old file's.
#include <cstddef>

namespace kiv {

// Throws CFileException with the cause of the failure.
void WriteFileAtomically(const char* path, const void* data, std::size_t size);

}  // namespace kiv
