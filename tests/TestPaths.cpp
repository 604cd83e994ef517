/*
 * Appends the given text to compile-time folder names without adding a separator, so the text must
 * bring its own leading slash, as "/data" does here.
 */
#include "TestPaths.h"

namespace kiv::test {

std::string SourcePath(std::string_view under) { return std::string(KIV_SOURCE_DIR).append(under); }

std::string TestDataPath(std::string_view under) { return std::string(KIV_TESTDATA_DIR).append(under); }

std::string BuildPath(std::string_view under) { return std::string(KIV_BINARY_DIR).append(under); }

std::string DataPath(std::string_view under) { return SourcePath("/data").append(under); }

std::string FontFile() { return DataPath("/Kivlune.TTF"); }

}  // namespace kiv::test
