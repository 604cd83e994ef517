/*
 * Supplies CDlgAmount with the texts, control ids and upper limit of 7 for a repeat count.
 */
#include "CDlgRepeatNum.h"

namespace {
const CDlgAmount::SLayout kRepeatLayout{CDlgRepeatNum::IDD, "反复次数设置", "反复的次数", CDlgRepeatNum::IDC_COUNT,
                                  CDlgRepeatNum::IDC_SPIN, CDlgRepeatNum::IDC_SLIDER, CDlgRepeatNum::kMaxRepeats};
}

CDlgRepeatNum::CDlgRepeatNum(CWnd* parent) : CDlgAmount(kRepeatLayout, parent) {}
