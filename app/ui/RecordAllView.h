#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"

#include <QList>
#include <QWidget>

class BaseAllLanguageBtn;
class QVBoxLayout;

// The "All languages" list: one row per catalogue language, in catalogue order. Reports
// a clicked row (dimmed rows too) and marks rows as its dialog says. GUI thread only.
class RecordAllView : public QWidget
{
    Q_OBJECT
public:
    explicit RecordAllView(QWidget *parent = nullptr);

    void addLanguageButtons(const QList<MoreLanguageInfo> &languages);
    // Unchecks the entry's row and restores the captions of its base language's rows.
    void btnCanel(const MoreLanguageInfo &entry);
    // Checks the entry's row, dims its base language's other rows and, unless keepOthers,
    // unchecks every other row.
    void selectLanguage(const MoreLanguageInfo &entry, bool keepOthers);
    void clearChecks();

    const QList<BaseAllLanguageBtn *> &rows() const { return m_rows; }

signals:
    void sendbtninfo(MoreLanguageInfo m_BtnInfo);

private:
    QList<BaseAllLanguageBtn *> m_rows;
    QVBoxLayout *m_rowLayout = nullptr; // owned by the outer layout
};
