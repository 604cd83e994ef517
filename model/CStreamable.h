#pragma once
// Root of the song-model classes: everything that goes into the song file writes and reads itself
// through the archive. Load always reads exactly what Store writes; a reader throws the archive's
// exception on a damaged record and never allocates more than the bytes left can hold.
class CArchive;

class CStreamable {
public:
    virtual ~CStreamable() = default;
    virtual void Store(CArchive& ar) const = 0;
    virtual void Load(CArchive& ar) = 0;

protected:
    CStreamable() = default;
    CStreamable(const CStreamable&) = default;
    CStreamable& operator=(const CStreamable&) = default;
};
