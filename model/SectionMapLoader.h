#pragma once
// Reading the stored entries of a conductor map (beat, tempo, key signature): count, then per
// section its end key and its event record. The entries are read into a buffer that owns one
// reference per event, so that a record that ends early or fails a check leaves the map being
// loaded as it was and leaks nothing.
#include <map>

#include "CArchive.h"
#include "CPos.h"

namespace kiv {

// Bytes of the smallest stored event record of the music-event family: the position and length
// (44), serial, port, channel, selected flag and owner (17).
constexpr ULONGLONG kMusicEventRecordBytes = 61;

template <class TEvent>
class SectionMapLoader {
public:
    SectionMapLoader() = default;
    SectionMapLoader(const SectionMapLoader&) = delete;
    SectionMapLoader& operator=(const SectionMapLoader&) = delete;
    ~SectionMapLoader()
    {
        for (auto& entry : m_sections)
            entry.second->Release();
    }

    // Reads a count and that many entries; an entry whose key is already present is dropped.
    // accept(event) returning false, like a count the bytes cannot hold, is a format error.
    template <class Accept>
    void Read(CArchive& ar, ULONGLONG eventTailBytes, Accept accept)
    {
        std::int32_t count = 0;
        ar >> count;
        ar.CheckCount(count, 4 + kMusicEventRecordBytes + eventTailBytes);
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t key = 0;
            ar >> key;
            TEvent* event = new TEvent;
            event->AddRef();
            auto [it, inserted] = m_sections.emplace(key, event);
            if (!inserted) {
                // Still read, so that the rest of the record stays in step; then let go.
                try {
                    event->Load(ar);
                } catch (...) {
                    event->Release();
                    throw;
                }
                bool ok = accept(*event);
                event->Release();
                if (!ok)
                    ThrowFormatError();
                continue;
            }
            event->Load(ar);
            if (!accept(*event))
                ThrowFormatError();
        }
    }

    // The last section must be the open one: every tick of a song then lies in a section.
    void RequireOpenEnd() const
    {
        if (m_sections.empty() || m_sections.rbegin()->first != g_nOpenEndTick)
            ThrowFormatError();
    }

    // Sections are contiguous: each starts where the one before it ends; the first starts at
    // firstStart or, when firstStart is negative, anywhere from tick 0. An empty section (start =
    // key) is allowed: older edits could leave one, and no tick ever lies in it.
    void RequireContiguous(int firstStart) const
    {
        int previousKey = -1;
        for (const auto& [key, event] : m_sections) {
            int start = event->GetTick();
            bool startOk = previousKey < 0 ? (firstStart < 0 ? start >= 0 : start == firstStart)
                                           : start == previousKey;
            if (!startOk || start > key)
                ThrowFormatError();
            previousKey = key;
        }
    }

    const std::map<int, TEvent*>& Sections() const { return m_sections; }
    // Hands the sections, with their references, to the map being loaded and releases the
    // events that map held.
    void MoveTo(std::map<int, TEvent*>& target)
    {
        target.swap(m_sections);
        for (auto& entry : m_sections)
            entry.second->Release();
        m_sections.clear();
    }

private:
    std::map<int, TEvent*> m_sections;
};

}  // namespace kiv
