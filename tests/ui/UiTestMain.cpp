// Runs the window tests inside the program's own application object, on the offscreen
// platform unless another one is asked for.

#include "Application.h"
#include "TestFiles.h"

#include <QString>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    // What the windows remember goes to a configuration directory of the test run's own.
    const TTempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Tovrin File Slicer"));
    application.setOrganizationName(QStringLiteral("Tovrin"));
    application.setApplicationName(QStringLiteral("fileslicer"));
    return RUN_ALL_TESTS();
}
