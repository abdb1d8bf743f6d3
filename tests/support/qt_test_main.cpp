// GoogleTest entry point for tests that need a Qt application object: event
// loop, timers, sockets or widgets. Runs on the offscreen platform unless the
// caller chose another one.
#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        // Test discovery only lists names; no application object is needed.
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return RUN_ALL_TESTS();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
