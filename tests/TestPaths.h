#pragma once

#include <string>
#include <string_view>

namespace kiv::test {

// The checkout, its test data folder (tests/data) and the build folder, each followed by `under`
// ("/midi/songs/trilogy.mid"). They are compiled into one small file of their own rather than into
// every test file's flags: a test file's object is then the same in every checkout, and a fresh
// clone (a CI runner's) reuses it from the compiler cache.
std::string SourcePath(std::string_view under = {});
std::string TestDataPath(std::string_view under = {});
std::string BuildPath(std::string_view under = {});
// The program's data folder in the checkout (data/), and the notation font there.
std::string DataPath(std::string_view under = {});
std::string FontFile();

}  // namespace kiv::test
