#pragma once
// The dynamics marks and the expression value (controller 11) each stands for. A mark is found
// only by its exact value: an expression of 100 has no mark.
//
// Process-wide constant data; any thread.
#include "CString.h"

struct SDynamicsRow {
    const char* name;
    int value;
};

class DynamicsTable {
public:
    static constexpr int kRowCount = 8;
    static const SDynamicsRow kRows[kRowCount];

    // The index 0 (ppp) to 7 (fff) of the value, -1 when no mark has exactly that value.
    static int FindByValue(int value);
    // The mark's name; empty outside 0 to 7.
    static CString GetName(int index);
};
