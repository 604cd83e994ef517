#include "CKivDocSettings.h"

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
static_assert(sizeof kFields / sizeof kFields[0] * 4 == CKivDocSettings::kBytes);

}  // namespace

std::vector<BYTE> CKivDocSettings::ToBytes() const
{
    std::vector<BYTE> bytes;
    bytes.reserve(kBytes);
    for (auto field : kFields) {
        const auto value = std::uint32_t(this->*field);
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
    return true;
}
