/*
 * Keeps a page's header, whose number CToneMap::Load copies into each item, so a later SetHeader
 * leaves loaded items unchanged.
 */
#include "CToneMapBase.h"

CToneMapBase::~CToneMapBase() = default;

void CToneMapBase::Store(CArchive&) const {}

void CToneMapBase::SetHeader(bool vertical, BYTE horizontalSelector, BYTE pageNumber,
                             CString pageName)
{
    m_vertical = vertical;
    m_horizontalSelector = horizontalSelector;
    m_pageNumber = pageNumber;
    m_pageName = std::move(pageName);
}
