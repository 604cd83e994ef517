#pragma once
// A controller definition: a named controller of one kind (CMidiCtrlList::GetKindName) with its
// one or two numbers (for a 14-bit controller: MSB and LSB controller).
#include "CString.h"

class CMidiCtrl {
public:
    CMidiCtrl(int kind, CString name, int firstNumber, int secondNumber)
        : m_nKind(kind), m_strName(std::move(name)), m_nFirstNumber(firstNumber), m_nSecondNumber(secondNumber)
    {
    }

    int GetKind() const { return m_nKind; }
    const CString& GetName() const { return m_strName; }
    int GetFirstNumber() const { return m_nFirstNumber; }
    int GetSecondNumber() const { return m_nSecondNumber; }

private:
    int m_nKind;
    CString m_strName;
    int m_nFirstNumber;
    int m_nSecondNumber;
};
