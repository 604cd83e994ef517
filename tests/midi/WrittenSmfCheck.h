#pragma once
// What every Standard MIDI File the program writes must be, checked byte by byte without the
// program's own reader: a format 1 header at division 480 whose track count matches the chunks
// that follow, each chunk exactly as long as it says and closed by its end-of-track message,
// every message whole, and within each chunk every note-on followed by a note-off of its channel
// and key. Used by the tests and the fuzz targets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The first fault found, or the empty text for a file that passes.
inline std::string CheckWrittenSmf(const std::vector<std::uint8_t>& file)
{
    size_t pos = 0;
    auto have = [&](size_t count) { return count <= file.size() - pos; };
    auto big = [&](int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | file[pos++];
        return value;
    };
    auto tag = [&](const char* expected) {
        if (!have(4) || file[pos] != expected[0] || file[pos + 1] != expected[1]
            || file[pos + 2] != expected[2] || file[pos + 3] != expected[3])
            return false;
        pos += 4;
        return true;
    };
    if (!tag("MThd") || !have(10))
        return "no header";
    if (big(4) != 6 || big(2) != 1)
        return "header length or format";
    const std::uint32_t tracks = big(2);
    if (big(2) != 480)
        return "division";
    for (std::uint32_t track = 0; track < tracks; ++track) {
        const std::string where = "chunk " + std::to_string(track) + ": ";
        if (!tag("MTrk") || !have(4))
            return where + "missing";
        const std::uint32_t length = big(4);
        if (!have(length))
            return where + "longer than the file";
        const size_t end = pos + length;
        std::array<std::array<int, 128>, 16> sounding{};
        int running = 0;
        bool ended = false;
        auto take = [&]() -> int { return pos < end ? file[pos++] : -1; };
        while (pos < end && !ended) {
            int bytes = 0;
            int b = 0;
            do {
                b = take();
                if (b < 0 || ++bytes > 4)
                    return where + "bad delta";
            } while (b & 0x80);
            int status = take();
            if (status < 0)
                return where + "delta without a message";
            if (status == 0xFF || status == 0xF0) {
                const int type = status == 0xFF ? take() : 0;
                std::uint32_t size = 0;
                bytes = 0;
                do {
                    b = take();
                    if (b < 0 || ++bytes > 4)
                        return where + "bad length";
                    size = size << 7 | std::uint32_t(b & 0x7F);
                } while (b & 0x80);
                if (size > end - pos)
                    return where + "message longer than its chunk";
                pos += size;
                running = 0;
                if (status == 0xFF && type == 0x2F) {
                    if (size != 0)
                        return where + "end of track with data";
                    ended = true;
                }
                continue;
            }
            int data1 = status;
            if (status & 0x80) {
                if (status >= 0xF0)
                    return where + "system message in a track";
                running = status;
                data1 = take();
            } else if (!running) {
                return where + "data without a status";
            }
            const int kind = running & 0xF0;
            const int data2 = kind == 0xC0 || kind == 0xD0 ? 0 : take();
            if (data1 < 0 || data1 > 0x7F || data2 < 0 || data2 > 0x7F)
                return where + "bad data byte";
            int& count = sounding[running & 0x0F][data1];
            if (kind == 0x90 && data2 > 0)
                ++count;
            else if ((kind == 0x80 || kind == 0x90) && count > 0)
                --count;
        }
        if (!ended || pos != end)
            return where + "does not end with its end-of-track message";
        for (int ch = 0; ch < 16; ++ch)
            for (int key = 0; key < 128; ++key)
                if (sounding[ch][key] != 0)
                    return where + "note " + std::to_string(key) + " of channel " + std::to_string(ch + 1)
                        + " is never closed";
    }
    if (pos != file.size())
        return "bytes after the last chunk";
    return {};
}
