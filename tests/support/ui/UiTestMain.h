#pragma once

#include "support/TestEnvironment.h"
#include "support/TestValues.h"
#include "support/ui/UiTestEnvironment.h"

#include <QApplication>
#include <QtTest>

// Test entry of widget tests: the common environment, then the widget environment.
#define NERBO_UI_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnvironment::prepareProcess();                                                         \
        /* as the program does: the sign-in pop-up's web engine shares GL contexts */               \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                \
        QApplication app(argc, argv);                                                              \
        TestEnvironment::prepareApplication();                                                     \
        UiTestEnvironment::prepare();                                                              \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, TestEnvironment::testArguments(argc, argv));                    \
    }
