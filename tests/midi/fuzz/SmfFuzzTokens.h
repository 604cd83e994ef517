/*
 * Builds one fixed list of byte strings on first use and hands out the same list on every later
 * call, with a small helper that spells binary entries as numbers.
 */
#pragma once
// The markers of a Standard MIDI File that the standalone fuzz driver splices into its seeds
// (StandaloneFuzzDriver.cpp): chunk tags and lengths, variable-length numbers at their edges,
// status bytes, meta and system-exclusive heads and the controllers the reader treats apart.
#include <initializer_list>
#include <string>
#include <vector>

// Appends byte by byte, so zeros count: {0, 0, 0, 6} gives four bytes, where a plain literal
// "\x00\x00\x00\x06" would convert to an empty string.
inline std::string TokenBytes(std::initializer_list<int> bytes)
{
    std::string out;
    // Keeps the low eight bits: 0xFF becomes one byte of that pattern, whether char is signed or
    // not.
    for (int b : bytes)
        out.push_back(char(b));
    return out;
}

// The return type matches FuzzTokens, so a target can pass the reference on; it stays valid until
// static objects are destroyed at exit.
inline const std::vector<std::string>& SmfFuzzTokens()
{
    // The driver's mutation picks an entry by index and inserts it whole, so the list must not be
    // empty and order carries no meaning.
    static const std::vector<std::string> tokens = {
        "MThd", "MTrk", TokenBytes({0, 0, 0, 6}), TokenBytes({0, 0, 0, 0}),
        TokenBytes({0xFF, 0xFF, 0xFF, 0xFF}), TokenBytes({0, 1}), TokenBytes({0, 0}),
        TokenBytes({0x01, 0xE0}), TokenBytes({0x80, 0x00}), TokenBytes({0xE7, 0x28}),
        TokenBytes({0x7F}), TokenBytes({0x81, 0x00}), TokenBytes({0xFF, 0xFF, 0xFF, 0x7F}),
        TokenBytes({0x80, 0x80, 0x80, 0x80, 0x80}), TokenBytes({0x00, 0xFF, 0x2F, 0x00}),
        TokenBytes({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}),
        TokenBytes({0xFF, 0x58, 0x04, 0x03, 0x03, 0x18, 0x08}),
        TokenBytes({0xFF, 0x58, 0x04, 0x00, 0x7F}), TokenBytes({0xFF, 0x59, 0x02, 0x81, 0x01}),
        TokenBytes({0xFF, 0x03, 0x02, 0xB8, 0xE8}), TokenBytes({0xFF, 0x05}),
        TokenBytes({0xFF, 0x06}), TokenBytes({0xFF, 0x01}), TokenBytes({0xFF, 0x02}),
        TokenBytes({0xFF, 0x20, 0x01}), TokenBytes({0xFF, 0x7F}),
        TokenBytes({0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x64, 0xF7}),
        TokenBytes({0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}),
        TokenBytes({0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12}), TokenBytes({0xF0, 0x02, 0x43, 0xF7}),
        TokenBytes({0xF7, 0x7F}), TokenBytes({0x90, 60, 100}), TokenBytes({0x80, 60, 0}),
        TokenBytes({0x99, 36, 0}), TokenBytes({0xB0, 101, 0}), TokenBytes({0xB0, 100, 1}),
        TokenBytes({0xB0, 6, 12}), TokenBytes({0xB0, 38, 5}), TokenBytes({0xB0, 98, 1}),
        TokenBytes({0xB0, 99, 2}), TokenBytes({0xB0, 111, 0}), TokenBytes({0xB0, 121, 0}),
        TokenBytes({0xC0, 5}), TokenBytes({0xD0, 5}), TokenBytes({0xE0, 0x7F, 0x7F}),
        TokenBytes({0xF2, 1, 2}), TokenBytes({0xF8}), TokenBytes({0xFE}),
    };
    return tokens;
}
