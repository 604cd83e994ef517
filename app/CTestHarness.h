#pragma once
// How the program is driven when tests or the start benchmark run it as a process. Only the
// environment switches it on; a user's run never sees it.
//   KIV_TEST_LOG=file  (or "-": standard output) message boxes answer from KIV_TEST_ANSWERS (a
//                      comma-separated list of IDOK/IDYES ... numbers; none left: cancel) and every
//                      box, splash status, opened song, and the main window once it shows and the
//                      program is idle ("ready"), is written there, one line each;
//   KIV_TEST_QUIT=1    the main window closes once ready;
//   KIV_TEST_PLAY=ms   once ready the song plays (as Space does) for that long, then the window closes;
//   KIV_TEST_SCREENSHOT=prefix  pictures of the whole screen: the splash window at its last status
//                      (prefix-splash.png), the main window once ready (-main.png), with its File
//                      menu open (-menu.png) and with the about box (-about.png); then it closes.
#include "CString.h"

class CMainFrame;

class CTestHarness {
public:
    // Switches the harness on when the environment asks for it (before anything is shown).
    static void Begin();
    static bool IsActive();
    static void Log(const CString& line);
    // The start-up is over: watches for the main window to show.
    static void Started(CMainFrame* frame);
    // The splash window shows its last status: its picture, when one is asked for.
    static void SplashShown();
    static void End();
};
