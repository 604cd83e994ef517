#pragma once
// How a paired control change (a 14-bit controller) holds its two controller numbers and its
// value: a = MSB controller x 128 + LSB controller, b = the 14-bit value (high 7 bits x 128 + low
// 7 bits). The port cache, the device encoding and the file writer all read it this way.
namespace kiv {

constexpr int PairedControllers(int msbController, int lsbController)
{
    return (msbController & 0x7F) << 7 | (lsbController & 0x7F);
}
constexpr int PairedMsbController(int a) { return (a >> 7) & 0x7F; }
constexpr int PairedLsbController(int a) { return a & 0x7F; }
constexpr int PairedHighValue(int b) { return (b >> 7) & 0x7F; }
constexpr int PairedLowValue(int b) { return b & 0x7F; }

}  // namespace kiv
