#pragma once
// The Qt application every window test needs, made once for the test program, with the profile
// kept in a temporary directory and modal dialogs and message boxes scripted.
#include <QApplication>

namespace kiv::test {

QApplication& UiApp();

}  // namespace kiv::test
