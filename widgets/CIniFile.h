#pragma once
// An INI file of the program: by default the user's copy in the configuration directory
// (kiv::GetConfigFilePath, which starts it from the shipped default of that name), whatever the
// current directory is; the program's own directory is not writable once installed. Sections and
// keys match without regard to case; a missing value reads as the default. Writes reach the file
// at once, so there is nothing left to flush at destruction.
#include "CString.h"
#include "WinTypes.h"

class CIniFile {
public:
    // With isPath the name is the file's path; otherwise the file of that name in the configuration directory.
    CIniFile(const char* name, BOOL isPath);
    virtual ~CIniFile() = default;
    // TRUE when the value was written.
    virtual BOOL WriteString(const char* section, const char* key, const char* value);
    // Copies the value (or the default) into the buffer, cut to fit at a character boundary;
    // TRUE when at least one character was copied.
    virtual BOOL GetString(const char* section, const char* key, char* buffer, int bufferSize, const char* defaultValue);
    const CString& GetPath() const { return m_strPath; }

private:
    CString m_strPath;
};
