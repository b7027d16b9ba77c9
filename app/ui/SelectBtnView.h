#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"
#include "ui/BtnType.h"

#include <QList>
#include <QPair>
#include <QWidget>

class BaseFlowLayout;
class BaseSearchlanguagebtn;

// The row of chosen transcription languages (at most three through addButtons), each a
// kind-2 chip with a close icon. A chip is prebuilt, hidden and parentless, for every
// catalogue language and placed when chosen; the view owns all of them. The record keeps
// the placed chips with the list they came from, in placement order, which is the order
// the dialog saves. GUI thread only.
class SelectBtnView : public QWidget
{
    Q_OBJECT
public:
    using Placed = QPair<BaseSearchlanguagebtn *, BtnType>;

    explicit SelectBtnView(QWidget *parent = nullptr);
    ~SelectBtnView() override;

    // Discards every chip and the record, then prebuilds one chip per entry.
    void addLanguageButtons(const QList<MoreLanguageInfo> &languages);
    // Places the language; false for an empty code (silently), a fourth language or one
    // sharing the code or base language of a placed chip (each with a red toast).
    bool addButtons(const MoreLanguageInfo &entry, BtnType type);
    // The prebuilt chip of lang, or null; with add, places it with type 3, unchecked and silent.
    BaseSearchlanguagebtn *findButton(const QString &lang, bool add);

    const QList<Placed> &record() const { return m_record; }

public slots:
    void removeButton(const MoreLanguageInfo &entry);

signals:
    void addbtnOK(MoreLanguageInfo m_BtnInfo, BtnType a);
    void removetnOK(MoreLanguageInfo m_BtnInfo, BtnType a);
    void openMoreLangUage(bool a);

private:
    void place(BaseSearchlanguagebtn *chip);
    void relayout();
    void discardChips();

    QList<BaseSearchlanguagebtn *> m_chips; // owned, whether placed or not
    QList<Placed> m_record;
    BaseFlowLayout *m_flow = nullptr; // owned by the view
};
