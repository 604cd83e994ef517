/*
 * Looks up dynamics marks in a small constant table by linear search; GetName turns the -1 of a
 * failed FindByValue into an empty string.
 */
#include "DynamicsTable.h"

const SDynamicsRow DynamicsTable::kRows[kRowCount] = {
    {"ppp", 50}, {"pp", 60}, {"p", 80}, {"mp", 90}, {"mf", 105}, {"f", 115}, {"ff", 121}, {"fff", 127},
};

int DynamicsTable::FindByValue(int value)
{
    for (int i = 0; i < kRowCount; ++i) {
        if (kRows[i].value == value)
            return i;
    }
    return -1;
}

CString DynamicsTable::GetName(int index)
{
    return index >= 0 && index < kRowCount ? CString(kRows[index].name) : CString();
}
