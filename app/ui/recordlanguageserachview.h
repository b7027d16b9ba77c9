#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"

#include <QFrame>
#include <QList>

class BaseAllLanguageBtn;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The "Search Results" pop-up under a language dialog's search box: one row per catalogue
// language, of which search shows those whose name or second caption holds the keyword,
// the first match highlighted. Catalogue texts and the keyword are escaped before they
// reach the rich-text captions. A press on its own margin keeps it open. The dialog
// creates it hidden as a child and marks rows as the rest of the dialog. GUI thread only.
class recordlanguageserachview : public QFrame
{
    Q_OBJECT
public:
    explicit recordlanguageserachview(QWidget *parent = nullptr);

    void addLanguageButtons(const QList<MoreLanguageInfo> &languages);
    // Shows the rows matching keyword (none for an empty keyword) and fits the height.
    void search(const QString &keyword);

    void btnCanel(const MoreLanguageInfo &entry);
    void selectLanguage(const MoreLanguageInfo &entry, bool keepOthers);
    void clearChecks();

    const QList<BaseAllLanguageBtn *> &rows() const { return m_rows; }

    // The escaped text with its first case-insensitive occurrence of keyword wrapped in the
    // highlight span; empty when keyword is empty or not found.
    static QString highlighted(const QString &text, const QString &keyword);

signals:
    void sendbtninfo(MoreLanguageInfo m_BtnInfo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitHeight(int extra);

    QList<BaseAllLanguageBtn *> m_rows;
    QVBoxLayout *m_outer = nullptr;   // owned by the frame
    QLabel *m_title = nullptr;        // child
    QScrollArea *m_scroll = nullptr;  // child
    QWidget *m_content = nullptr;     // child of m_scroll
    QVBoxLayout *m_rowLayout = nullptr; // owned by m_content
};
