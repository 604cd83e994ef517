#pragma once
// Where the program's files lie. Two kinds, each with one answer:
// - read-only data (tone definitions, the notation font, sample phrases, help): the data
//   directory, <prefix>/share/kiv beside an installed executable, otherwise the source tree's
//   data/ (a program or test run from a build tree);
// - files the program writes (PortSetting.ini, DrumSet.ini): the user's configuration directory,
//   $XDG_CONFIG_HOME/kiv or ~/.config/kiv, where each file starts as a copy of the data
//   directory's default of the same name.
// Both answers end with '/', so a file name can be appended directly.
#include <string>
#include <string_view>

namespace kiv {

// The running executable's full path (empty when the system does not tell).
std::string GetExecutablePath();

// The user's home: $HOME when it is an absolute path, else the account's; empty when there is
// none.
std::string GetHomeDirectory();

std::string GetDataDirectory();

// Created (with its parents) when missing; a directory that cannot be created is still
// answered, and the writer that uses it then reports its own failure.
std::string GetConfigDirectory();

// The configuration directory's file of that name. When it does not exist yet, the data
// directory's file of that name (when there is one) is copied there first, so the program
// starts from the shipped defaults and later writes only ever touch the user's copy.
std::string GetConfigFilePath(std::string_view fileName);

// For tests, which must never read or write the real home: an empty text restores the normal
// answer. Any thread may call these, but tests set them before the code under test runs.
void SetDataDirectory(std::string_view directory);
void SetConfigDirectory(std::string_view directory);

}  // namespace kiv
