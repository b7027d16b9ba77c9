#pragma once

#include "cloud/entity/config/LanguageListEntiy.h"
#include "cloud/entity/config/MoreLanguageInfo.h"
#include "ui/BasePopupDialog.h"

#include <QList>
#include <QString>

class QLineEdit;
class QPushButton;
class RecordAllView;
class RecordRecommendView;
class recordlanguageserachview;

// The pop-up in which the user picks the translation target: a search field with its
// results, the recommended block and the all-languages list, rebuilt whenever the
// catalogue changes. Normally a pick becomes the configured translation language; in
// temporary mode (recording detail) it is only emitted through sg_temporayLanguage, and
// the language given to the constructor is marked when the recommended block has it.
// Closes after the first pick; deletes itself when closed. A press outside the panel
// only hides the results. GUI thread only.
class TranslationSettingDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit TranslationSettingDialog(QWidget *parent);
    TranslationSettingDialog(bool temporary, QString currentLanguage, QWidget *parent);
    ~TranslationSettingDialog() override;

    void getView() override;
    void updateLanguageLists();

    const QList<MoreLanguageInfo> &recentLanguages() const { return m_recent; }

signals:
    void sg_onclosePop();
    void sg_temporayLanguage(LanguageListEntiy language);

public slots:
    void initWidget();
    void closePop() override;
    void onClosePop() { closePop(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pick(const MoreLanguageInfo &entry, bool fromSearch);
    void markLanguage(const QString &lang);
    void placeSearchPopup();
    void onSearchText(const QString &text);

    bool m_built = false;
    bool m_temporary = false;
    QString m_currentLanguage;
    QList<MoreLanguageInfo> m_recent;

    // All children of the dialog.
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_searchField = nullptr;
    QPushButton *m_clear = nullptr;
    recordlanguageserachview *m_searchView = nullptr;
    RecordRecommendView *m_recommend = nullptr;
    RecordAllView *m_all = nullptr;
};
