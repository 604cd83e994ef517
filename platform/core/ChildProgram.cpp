/*
 * Launches a command through posix_spawnp, after preparing the child's streams as file actions and
 * its signals as attributes. Both objects serve one spawn and are destroyed on every path that
 * initialised them. The spawn functions return their error instead of setting errno, so it is
 * copied there for the caller.
 */
#include "ChildProgram.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace kiv {

pid_t StartProgram(const std::vector<std::string>& command)
{
    if (command.empty() || command.front().empty()) {
        errno = ENOENT;
        return -1;
    }
    posix_spawn_file_actions_t streams;
    if (int error = posix_spawn_file_actions_init(&streams); error != 0) {
        errno = error;
        return -1;
    }
    posix_spawnattr_t attributes;
    if (int error = posix_spawnattr_init(&attributes); error != 0) {
        posix_spawn_file_actions_destroy(&streams);
        errno = error;
        return -1;
    }
    posix_spawn_file_actions_addopen(&streams, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&streams, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // File actions run in the order added, so standard output is already /dev/null when standard
    // error is made a duplicate of it.
    posix_spawn_file_actions_adddup2(&streams, STDOUT_FILENO, STDERR_FILENO);
    // A handled signal goes back to its default at the exec anyway; an ignored one would not.
    sigset_t every;
    sigfillset(&every);
    posix_spawnattr_setsigdefault(&attributes, &every);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // argv needs writable char pointers, hence the copy. It must stay unchanged and alive until
    // the spawn returns, as argv points into its strings.
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int error = posix_spawnp(&child, argv.front(), &streams, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&streams);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return child;
}

}  // namespace kiv
