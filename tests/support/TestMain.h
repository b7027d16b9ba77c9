#pragma once

#include "support/TestEnvironment.h"
#include "support/TestValues.h"

#include <QApplication>
#include <QtTest>

// Test entry: prepares the test environment, then runs the Qt Test class.
#define NERBO_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnvironment::prepareProcess();                                                         \
        QApplication app(argc, argv);                                                              \
        TestEnvironment::prepareApplication();                                                     \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, TestEnvironment::testArguments(argc, argv));                    \
    }
