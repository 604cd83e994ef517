/*
 * Answers for definitions that override neither method, so the arguments are ignored.
 */
#include "CMidiInst.h"

void CMidiInst::Initialize(int, int) {}

CString CMidiInst::GetToneName(int, int, int, int, int) const
{
    return "???";
}
