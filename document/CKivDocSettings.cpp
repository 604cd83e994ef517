/*
 * Turns the document settings into their fixed binary record and back. One table of member
 * pointers sets the field order for both directions, so writing and reading cannot drift apart.
 * Reading first copies all the fields, then replaces the values that are out of range.
 */
#include "CKivDocSettings.h"

#include "EEditorKind.h"

#include <cstdint>

CKivDocSettings g_kivDocSettings;

namespace {

constexpr int CKivDocSettings::*kFields[] = {
    &CKivDocSettings::scoreInputMethod,    &CKivDocSettings::gridShown,
    &CKivDocSettings::paletteCreated,      &CKivDocSettings::keyboardToolOpen,
    &CKivDocSettings::guitarToolOpen,      &CKivDocSettings::scoreEditorOpen,
    &CKivDocSettings::pianoRollEditorOpen, &CKivDocSettings::eventListEditorOpen,
    &CKivDocSettings::activeEditorKind,    &CKivDocSettings::gridSnap,
};
// Ten fields of 4 bytes make 40; a field added to the table alone stops the build here.
static_assert(sizeof kFields / sizeof kFields[0] * 4 == CKivDocSettings::kBytes);

}  // namespace

std::vector<BYTE> CKivDocSettings::ToBytes() const
{
    std::vector<BYTE> bytes;
    bytes.reserve(kBytes);
    for (auto field : kFields) {
        const auto value = std::uint32_t(this->*field);
        // Low byte first: 300 is stored as 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(BYTE(value >> (8 * i)));
    }
    return bytes;
}

bool CKivDocSettings::FromBytes(const std::vector<BYTE>& bytes)
{
    if (bytes.size() != kBytes)
        return false;
    const BYTE* in = bytes.data();
    for (auto field : kFields) {
        this->*field = int(std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 |
                           std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24);
        in += 4;
    }
    // Supplies the fallback values: a gridSnap of 9 becomes 1, a gridShown of 9 becomes 0.
    const CKivDocSettings fresh;
    auto hold = [](int value, int low, int high, int otherwise) { return value >= low && value <= high ? value : otherwise; };
    scoreInputMethod = hold(scoreInputMethod, 0, 1, fresh.scoreInputMethod);
    gridShown = hold(gridShown, 0, kGridKinds, fresh.gridShown);
    // Flags have no fallback: a nonzero value, even -3, becomes 1.
    for (int CKivDocSettings::*flag : {&CKivDocSettings::paletteCreated, &CKivDocSettings::keyboardToolOpen,
                                        &CKivDocSettings::guitarToolOpen, &CKivDocSettings::scoreEditorOpen,
                                        &CKivDocSettings::pianoRollEditorOpen, &CKivDocSettings::eventListEditorOpen})
        this->*flag = this->*flag != 0 ? 1 : 0;
    activeEditorKind = hold(activeEditorKind, EDITOR_NONE, EDITOR_EVENT_LIST, fresh.activeEditorKind);
    gridSnap = hold(gridSnap, 1, kGridKinds, fresh.gridSnap);
    return true;
}
