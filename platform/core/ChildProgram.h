#pragma once
// The one way the program starts another program (the desktop's cache tools, its opener of files
// and links): the child begins as any program expects to, whatever this process set for itself.
// Every signal is at its default in it, those this process ignores (SIGPIPE, SIGXFSZ: see the
// program's start) included, since an ignored signal outlives the exec; none is blocked. Its
// standard input, output and error are /dev/null: its words are not the program's.
//
// Spawned, not forked: the program's memory runs to hundreds of megabytes, whose page tables a
// fork would copy. Any thread.
#include <string>
#include <vector>

#include <sys/types.h>

namespace kiv {

// Starts the command (its first word the program, looked up on PATH when it holds no slash; the
// others its arguments) with this process's environment. The child's id, for the caller to wait
// for (waitpid), or -1 when it could not start (errno says why: ENOENT for a program not found).
pid_t StartProgram(const std::vector<std::string>& command);

}  // namespace kiv
