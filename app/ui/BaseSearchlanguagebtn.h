#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"

#include <QFrame>

class QLabel;
class QHBoxLayout;
class QPushButton;

// A language chip: the name above a second caption, with a close button in the selected
// row. Kind 0 (recommended) and 1 (variant, name only) chips have the states normal (0),
// selected (1) and incompatible (2) and an in-use look that ignores the pointer; kind 2
// (selected row) reports its close button; kind 3 sits inside a list row, which handles
// the pointer. A press is reported and never consumed. GUI thread only.
class BaseSearchlanguagebtn : public QFrame
{
    Q_OBJECT
public:
    BaseSearchlanguagebtn(const MoreLanguageInfo &entry, int kind, QWidget *parent = nullptr);

    // true: state 0 with the light look, reacting to the pointer again; false: state 1, dark.
    void setNormal(bool normal);
    // State 2: the dimmed look of a language incompatible with a chosen one.
    void btnVarityState();
    // The in-use look: dark, no hover, no click, state unchanged, until setNormal(true).
    void setCurrent();

    // Main and second caption, as rich text (callers escape what they show).
    void setNameText(const QString &html);
    void setLocalText(const QString &html);
    // Caption colours of an all-languages row: dimmed or normal.
    void setCaptionColours(bool dimmed);

    const MoreLanguageInfo &info() const { return m_info; }
    int kind() const { return m_kind; }
    int state() const { return m_state; }
    // Whether the chip reacts to hover and presses on itself.
    bool isReacting() const { return m_reacting; }

signals:
    void sendbtninfo(MoreLanguageInfo m_BtnInfo);
    void removebtn(MoreLanguageInfo m_BtnInfo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLook(const QString &background, const QString &border, const QString &nameColour,
                   const QString &localColour);
    void applyLight();
    void applyDark(const QString &border);
    void setReacting(bool reacting);
    bool filterOwnEvent(QEvent *event);
    bool filterCloseEvent(QEvent *event);

    int m_kind;
    MoreLanguageInfo m_info;
    int m_state = 0;
    bool m_reacting = false;
    QString m_nameColour;
    QString m_localColour;
    QString m_border;
    QHBoxLayout *m_layout = nullptr; // owned by the frame
    QLabel *m_name = nullptr;        // child
    QLabel *m_local = nullptr;       // child
    QPushButton *m_close = nullptr;  // child
};
