#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"
#include "ui/BasePopupDialog.h"
#include "ui/BtnType.h"

#include <QList>
#include <QStringList>

class QFrame;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class RecordAllView;
class RecordRecommendView;
class SelectBtnView;
class recordlanguageserachview;

// The pop-up in which the user picks the transcription language: one language, saved at the
// first pick, or two or three recognised together, saved with OK. Type 0 (device page)
// restores from and writes asr_curr_lang.tsn and sets the configuration model; type 1
// (during a recording) restores from and sets the model only; the detail variant restores
// nothing and only emits. Each opener makes a new one; it deletes itself when closed.
// A press outside the panel does not close it (Escape, Cancel and the close icon do).
// GUI thread only.
class RecordSettingDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit RecordSettingDialog(QWidget *parent);
    RecordSettingDialog(int type, QWidget *parent);
    ~RecordSettingDialog() override;

    // Fills the lists and restores the languages in effect; the search rows follow 10 ms later.
    void getView() override;
    void initWidget();
    void newloadLanguages();
    // Stores the choice where the type says, then closes; an empty choice is not saved.
    void saveConfig();
    // Prepends a chosen language; at most six are kept.
    void addRecentLanguage(const MoreLanguageInfo &language);

    bool isMultipleMode() const { return m_multiple; }
    const MoreLanguageInfo &currentLanguage() const { return m_current; }
    const QList<MoreLanguageInfo> &recentLanguages() const { return m_recent; }

signals:
    void sg_refreshInUse(QStringList language);
    void sg_onclosePop();
    void sg_selectLanguage(QString languagekey);

public slots:
    void closePop() override;

protected:
    RecordSettingDialog(int type, bool detail, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Source { Recommended, Variants, All, Search };

    void choose(const MoreLanguageInfo &entry, BtnType type, Source source);
    void chooseSingle(const MoreLanguageInfo &entry, Source source);
    void chooseMultiple(const MoreLanguageInfo &entry, BtnType type, Source source);
    void onAdded(const MoreLanguageInfo &info);
    void onRemoved(const MoreLanguageInfo &info);
    void setOkEnabled(bool enabled);
    void onMultipleTab();
    void switchToMultiple();
    void onSingleTab();
    void showCurrentLanguage();
    void setTabLooks(bool multiple);
    void placeSearchPopup();
    void onSearchText(const QString &text);
    void fillSearchRows();

    bool m_initialised = false;
    qint8 m_type = 0;
    bool m_detail = false;
    bool m_multiple = false;
    MoreLanguageInfo m_current;
    QList<MoreLanguageInfo> m_recent;
    QList<MoreLanguageInfo> m_opening;

    // All children of the dialog.
    QFrame *m_buttonRow = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_singleTab = nullptr;
    QPushButton *m_multipleTab = nullptr;
    RecordRecommendView *m_recommend = nullptr;
    RecordRecommendView *m_variants = nullptr;
    RecordAllView *m_all = nullptr;
    SelectBtnView *m_select = nullptr;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_searchField = nullptr;
    QPushButton *m_clear = nullptr;
    QScrollArea *m_scroll = nullptr;
    recordlanguageserachview *m_searchView = nullptr;
};
