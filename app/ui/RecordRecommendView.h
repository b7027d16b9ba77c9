#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"
#include "ui/BtnType.h"

#include <QFrame>
#include <QList>

class BaseFlowLayout;
class BaseSearchlanguagebtn;
class QLabel;

// A titled block of language chips ("Recommended languages" with tag 0, "Language
// variants" with tag 1; the tag is also the chips' kind). It owns the list behind the
// chips, which updateRecommendLang reorders, puts into the catalogue and writes to the
// recent-language cache file. GUI thread only.
class RecordRecommendView : public QFrame
{
    Q_OBJECT
public:
    RecordRecommendView(QWidget *parent, const QString &title, BtnType type);

    void addLanguageButtons(const QList<MoreLanguageInfo> &languages);
    // Marks the chip of entry selected and its base language's others incompatible; acts
    // only for this block's tag or 3.
    void selectLanguage(const MoreLanguageInfo &entry, BtnType type);
    // Makes the chips of entry and of its base language normal; same condition.
    void releaseLanguage(const MoreLanguageInfo &entry, BtnType type);
    void resetButtons();
    // Moves each entry to the front (stored texts kept; new entries added, at most six),
    // the last given first; replaces the catalogue's suggestion list without notification
    // and writes "trans_reco_lang.tsn" (translation) or "asr_reco_lang.tsn".
    void updateRecommendLang(const QList<MoreLanguageInfo> &languages, bool translation);

    BtnType tag() const { return m_tag; }
    const QList<BaseSearchlanguagebtn *> &chips() const { return m_chips; }
    const QList<MoreLanguageInfo> &languages() const { return m_languages; }

signals:
    void buttonInfo(MoreLanguageInfo m_BtnInfo);

private:
    BtnType m_tag;
    QList<BaseSearchlanguagebtn *> m_chips;
    QList<MoreLanguageInfo> m_languages;
    QLabel *m_title = nullptr;        // child
    BaseFlowLayout *m_flow = nullptr; // owned by its container
};
