#pragma once

#include "support/TestEnvironment.h"
#include "support/TestValues.h"

#include <QApplication>
#include <QtTest>

// Test entry: runs first (an expression), prepares the test environment, then runs the Qt
// Test class.
#define NERBO_TEST_MAIN_AFTER(first, TestClass)                                                    \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        first;                                                                                     \
        TestEnvironment::prepareProcess();                                                         \
        QApplication app(argc, argv);                                                              \
        TestEnvironment::prepareApplication();                                                     \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, TestEnvironment::testArguments(argc, argv));                    \
    }

// Test entry: prepares the test environment, then runs the Qt Test class.
#define NERBO_TEST_MAIN(TestClass) NERBO_TEST_MAIN_AFTER((void)0, TestClass)
