// x11-window-owner <instance> <class>: a process with one window of an application, for the tests that follow
// processes. It prints the window's id once the window is mapped, destroys the window on a "close" line (answering
// "closed") and exits when its input ends.
#include "tests/platform/X11TestWindow.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

using tarnwell::testing::X11TestWindow;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    auto window = std::make_unique<X11TestWindow>(
        X11TestWindow::Properties{argv[1], argv[2], {}, true, "A window of a process of its own"});
    std::cout << window->id() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "close") {
            window.reset();
            std::cout << "closed" << std::endl;
        }
    }
    return 0;
}
