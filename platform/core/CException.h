#pragma once
// The framework's exceptions: files and archives report failures by throwing these (by value;
// catch by const reference). The windows turn them into message boxes.
#include <exception>

#include "CString.h"

class CException : public std::exception {
public:
    const char* what() const noexcept override { return "kiv exception"; }
};

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };
    CFileException(Cause cause, CString fileName = {}, int osError = 0)
        : m_cause(cause), m_strFileName(std::move(fileName)), m_lOsError(osError) {}
    const char* what() const noexcept override { return "file error"; }

    Cause m_cause;
    CString m_strFileName;
    int m_lOsError;

    // The cause for an errno value of a failed open, read or write.
    static Cause CauseFromErrno(int err);
};

class CArchiveException : public CException {
public:
    enum Cause {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,  // the bytes do not form a valid record: counts, tags or values out of range
        bufferFull,
    };
    explicit CArchiveException(Cause cause, CString fileName = {})
        : m_cause(cause), m_strFileName(std::move(fileName)) {}
    const char* what() const noexcept override { return "archive error"; }

    Cause m_cause;
    CString m_strFileName;
};

// The one way a reader says "these bytes are not a valid record of ours".
[[noreturn]] void ThrowFormatError();
