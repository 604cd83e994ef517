/*
 * Holds one program-wide factory pointer; Create yields null until SetFactory has stored one.
 */
#include "CDrumAssignBase.h"

CDrumAssignBase::Factory CDrumAssignBase::s_pFactory = nullptr;

std::unique_ptr<CDrumAssignBase> CDrumAssignBase::Create()
{
    return s_pFactory ? s_pFactory() : nullptr;
}

void CDrumAssignBase::SetFactory(Factory factory)
{
    s_pFactory = factory;
}
