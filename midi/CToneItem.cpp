/*
 * Defines the tone cell's virtual destructor out of line.
 */
#include "CToneItem.h"

CToneItem::~CToneItem() = default;
