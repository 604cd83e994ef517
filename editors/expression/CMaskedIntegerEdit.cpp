/*
 * Installs the object's own numeric member as the base class's behaviour.
 */
#include "CMaskedIntegerEdit.h"

CMaskedIntegerEdit::CMaskedIntegerEdit(int digitLimit) : m_numeric(*this, digitLimit) { SetBehavior(&m_numeric); }
