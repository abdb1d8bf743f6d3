// GoogleTest entry point for tests of the libraries without widgets that need
// a Qt application object: event loop, timers or sockets. The application
// object cannot show a widget (qt_widget_test_main.cpp is for windows).
#include <QCoreApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/qtthreadsanitizer.h"

#include <cstring>

int main(int argc, char** argv)
{
    // Test discovery only lists names; no application object is needed. Checked
    // before GoogleTest consumes its own flags.
    bool listOnly = false;
    for (int i = 1; i < argc; ++i)
        listOnly = listOnly || std::strcmp(argv[i], "--gtest_list_tests") == 0;

    ::testing::InitGoogleMock(&argc, argv);
    if (listOnly)
        return RUN_ALL_TESTS();

    testsupport::PrepareQtForThreadSanitizer();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
