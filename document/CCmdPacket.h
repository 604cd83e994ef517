#pragma once
// The header of one snapshot: what the action is to write or read. Its first five fields are the
// 12 bytes every snapshot file starts with (scope, kind, track as 16 bits, hint code, value,
// little-endian); the data pointer names the object to snapshot and is not stored.
#include <cstdint>
#include <vector>

#include "WinTypes.h"

class CArchive;

class CCmdPacket {
public:
    static constexpr int kHeaderBytes = 12;

    CCmdPacket() = default;
    CCmdPacket(int scope, int kind, int hintCode, int track, int value, void* data);
    virtual ~CCmdPacket() = default;

    // Writes the header when the archive stores, reads it when it loads.
    virtual void Serialize(CArchive& ar);

    BYTE scope = 0;
    BYTE kind = 0;
    std::int16_t track = 0;
    std::int32_t hintCode = 0;
    std::int32_t value = 0;
    void* data = nullptr;
    // A body its register made itself, written as it stands after the header: the position
    // block as the song stood at the moment the snapshot stands for, then the kind's records.
    // Null: the action writes the body from the song as it is.
    const std::vector<BYTE>* position = nullptr;
    const std::vector<BYTE>* body = nullptr;
    // Written after the body, as part of it (an edit's moves): megabytes a push, which need not
    // be copied onto the body's end first.
    const std::vector<BYTE>* bodyTail = nullptr;
};
