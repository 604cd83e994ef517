// Saves a picture of the whole screen of the X server in DISPLAY as a PNG file, so that scripts
// can picture the program while they drive it (scripts/screenshot-mixer).
//   kiv_grab_screen out.png
#include "Desktop.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kiv_grab_screen out.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    return kiv::GrabScreen(argv[1]) ? 0 : 1;
}
