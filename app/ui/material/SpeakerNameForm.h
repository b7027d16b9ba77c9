#pragma once

#include <QString>

class ClickLabel;
class QLineEdit;
class QWidget;

// The content both speaker name dialogs share: title, name box with its clear button, an
// optional note, Cancel and OK. The clear button shows only while the box holds text.
class SpeakerNameForm
{
public:
    struct Widgets
    {
        QLineEdit *name = nullptr;
        ClickLabel *cancel = nullptr;
        ClickLabel *ok = nullptr;
    };
    // Fills root; no note when note is empty.
    static Widgets build(QWidget *root, const QString &title, const QString &note, const QString &name);
};
