#pragma once
// The masked edit of a whole number (CMaskedEdit::NumericBehavior): the expression editor's start
// and end value fields. User-interface thread.
#include "CMaskedEdit.h"

class CMaskedIntegerEdit : public CMaskedEdit {
public:
    // |digitLimit| digits; negatives allowed when it is not negative.
    explicit CMaskedIntegerEdit(int digitLimit);

    NumericBehavior& GetNumeric() { return m_numeric; }

private:
    NumericBehavior m_numeric;
};
