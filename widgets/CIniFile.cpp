/*
 * Reads and writes single values of one INI file whose path is fixed at construction; each call
 * passes that path to the profile functions, and no values are kept here.
 */
#include "CIniFile.h"

#include "CPrivateProfile.h"
#include "ProgramDirectory.h"

#include <cstring>

CIniFile::CIniFile(const char* name, BOOL isPath)
    : m_strPath(isPath ? CString(name) : CString(kiv::GetConfigFilePath(name ? name : "")))
{
}

BOOL CIniFile::WriteString(const char* section, const char* key, const char* value)
{
    return kiv::WritePrivateProfileString(section ? section : "", key, value, m_strPath.str());
}

BOOL CIniFile::GetString(const char* section, const char* key, char* buffer, int bufferSize, const char* defaultValue)
{
    if (!buffer || bufferSize <= 0)
        return FALSE;
    std::string value = kiv::GetPrivateProfileString(section ? section : "", key ? key : "",
                                                     defaultValue ? defaultValue : "", m_strPath.str());
    std::size_t n = std::min(value.size(), std::size_t(bufferSize - 1));
    // Example: "aé" is 61 C3 A9 (hex). A buffer of 3 gives n = 2, value[2] is a continuation byte,
    // so n drops to 1 and only "a" is copied.
    while (n > 0 && n < value.size() && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80)
        --n;  // never cut a UTF-8 character in half
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return n > 0;
}
