#pragma once
// A position with a length in ticks: the base of events and parts. The length in samples and
// in seconds are carried through copies and the song file but computed by nobody.
#include <utility>

#include "CPos.h"

class CPosLength : public CPos {
public:
    CPosLength() = default;

    int GetLength() const { return m_nLength; }
    void SetLength(int length)
    {
        Changing();
        m_nLength = length;
    }
    int GetLengthSamples() const { return m_nLengthSamples; }
    void SetLengthSamples(int samples)
    {
        Changing();
        m_nLengthSamples = samples;
    }
    double GetLengthSeconds() const { return m_dLengthSeconds; }
    void SetLengthSeconds(double seconds)
    {
        Changing();
        m_dLengthSeconds = seconds;
    }

    // {first tick, last tick} covered; a length of 0 or less covers the start tick alone.
    std::pair<int, int> GetTickRange() const;

    void Store(CArchive& ar) const override;
    // A tick or length outside the tick limit (IsTickDistance) is a format error.
    void Load(CArchive& ar) override;

    static constexpr size_t kStoredBytes = CPos::kStoredBytes + 16;
    void PutFields(CFieldWriter& out) const;
    void GetFields(CFieldReader& in);

protected:
    int m_nLength = 0;
    int m_nLengthSamples = 0;
    double m_dLengthSeconds = 0;
};

inline void CPosLength::PutFields(CFieldWriter& out) const
{
    CPos::PutFields(out);
    out << std::int32_t(m_nLength) << std::int32_t(m_nLengthSamples) << m_dLengthSeconds;
}

inline void CPosLength::GetFields(CFieldReader& in)
{
    CPos::GetFields(in);
    in >> m_nLength >> m_nLengthSamples >> m_dLengthSeconds;
    if (!IsTickDistance(m_nLength))
        ThrowFormatError();
}
