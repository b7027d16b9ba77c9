#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"

#include <QFrame>

class BaseSearchlanguagebtn;
class QHBoxLayout;
class QLabel;
class QSpacerItem;

// One row of the all-languages list and of the search results: a kind-3 chip with the
// captions, then a check icon that takes the place of a spacer of its size, so the row
// keeps its width. Hover shows a grey background; a press emits sendbtninfo, then btncheck,
// and goes on. Dimmed rows stay clickable. GUI thread only.
class BaseAllLanguageBtn : public QFrame
{
    Q_OBJECT
public:
    BaseAllLanguageBtn(const QString &name, const QString &local, QWidget *parent = nullptr);

    void setInfo(const MoreLanguageInfo &entry) { m_BtnInfo = entry; }
    const MoreLanguageInfo &info() const { return m_BtnInfo; }

    void setChecked(bool checked);
    bool isChecked() const;
    // Dims the captions (or restores them); the row keeps reacting to the pointer.
    void setIncompatible(bool incompatible);
    bool isIncompatible() const { return m_incompatible; }
    // The captions as rich text (callers escape what they show).
    void setNameText(const QString &html);
    void setLocalText(const QString &html);

    BaseSearchlanguagebtn *chip() const { return m_chip; }

signals:
    void sendbtninfo(MoreLanguageInfo m_BtnInfo);
    void btncheck();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MoreLanguageInfo m_BtnInfo;
    bool m_incompatible = false;
    QHBoxLayout *m_layout = nullptr;       // owned by the frame
    BaseSearchlanguagebtn *m_chip = nullptr; // child
    QSpacerItem *m_spacer = nullptr;        // owned by m_layout
    QLabel *m_check = nullptr;              // child
};
