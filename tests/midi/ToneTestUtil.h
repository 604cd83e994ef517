#pragma once
// Tone files for tests: written in UTF-8 here, turned into the CP936 bytes the files hold.
#include <memory>
#include <string>
#include <string_view>

#include "CArchive.h"
#include "CFile.h"
#include "CInstrument.h"
#include "Cp936.h"

namespace tonetest {

// CP936 bytes of a UTF-8 text that CP936 can hold.
inline std::string Gbk(std::string_view utf8)
{
    return kiv::Utf8ToCp936(utf8).value();
}

// n empty lines: the padding of a page's remaining rows.
inline std::string Rows(int n)
{
    return std::string(std::size_t(n), '\n');
}

inline std::unique_ptr<CInstrument> LoadBytes(const std::string& bytes, const char* name = "T")
{
    auto instrument = std::make_unique<CInstrument>(CString(name), CString());
    CMemFile file(std::vector<BYTE>(bytes.begin(), bytes.end()));
    CArchive ar(&file, CArchive::load);
    instrument->Load(ar);
    return instrument;
}

}  // namespace tonetest
