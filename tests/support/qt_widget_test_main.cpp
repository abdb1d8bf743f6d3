// GoogleTest entry point for tests of windows and dialogs: a widget
// application object on the offscreen platform unless the caller chose
// another one. Tests of libraries without widgets use qt_test_main.cpp, whose
// application object cannot show a widget.
#include <QApplication>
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
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
