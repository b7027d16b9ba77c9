#pragma once

#include "store/entity/TranscriptParagraphs.h"

#include <QString>

// The texts of the caption window's two lines, built from the live transcript. Pure; the
// labels come translated through the "SuspendView" context. GUI thread (translations).
namespace CaptionLayout {

struct Input
{
    const TranscriptParagraphs *paragraphs = nullptr; // not owned; null: no result yet
    int recordType = -1;       // 0 call, 1 playback captions, 3 scene, -1 none
    bool roleAuto = false;     // speaker identification on
    bool withTranslation = false; // display mode 0 (else 2: the translation line is left alone)
    QString defaultFamily;     // the window's caption family
};

struct Line
{
    bool update = false; // false: the line keeps its text
    QString text;
    QString newest;      // the newest sentence, passed apart (paragraph mode)
    QString family;
};

struct Texts
{
    Line caption;
    Line translation;
};

// "Arial" for the languages whose script the caption family draws badly.
QString alternativeFamily();
// The window's caption family: the first family of application font 0, else "OPPOSans".
QString defaultFamily();
Texts build(const Input &input);

} // namespace CaptionLayout
