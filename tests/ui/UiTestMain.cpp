// Runs the window tests inside the program's own application object, on the offscreen
// platform unless another one is asked for.

#include "Application.h"

#include <QString>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Tovrin File Slicer"));
    return RUN_ALL_TESTS();
}
