#pragma once

#include <QFont>
#include <QString>

// What every widget test runs with, as the program's start-up sets it: the resource
// tree, a fixed font (DejaVu Sans, from fonts-dejavu-core) as application font 0 and
// the application's default font, and common.qss as the application style sheet. The
// program's own fonts (its resource fonts, as its start-up sets them for English) are
// registered too, so that the layout check can judge a screen in both.
class UiTestEnvironment
{
public:
    // Called once after the application object exists; fails the process when the
    // font or the style sheet cannot be loaded.
    static void prepare();

    // The family of the test font.
    static QString fontFamily();

    // The application font the tests run with, and the one the program runs with (its
    // families, at the test font's size).
    static QFont testFont();
    static QFont programFont();
};
