/*
 * Shows a titled block of language chips and keeps the recent languages behind it.
 * addLanguageButtons sets m_chips and m_languages together, and the select, release and reset
 * methods change only the look of the chips. updateRecommendLang reorders m_languages, puts it
 * into the shared catalogue and writes it to a cache file, but leaves the chips as they are until
 * addLanguageButtons is called again.
 */
#include "ui/RecordRecommendView.h"

#include "account/LanguageCache.h"
#include "config/ConfigModel.h"
#include "core/log/LogLine.h"
#include "ui/BaseFlowLayout.h"
#include "ui/BaseSearchlanguagebtn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kRecommendMaxRecent = 6;

} // namespace

RecordRecommendView::RecordRecommendView(QWidget *parent, const QString &title, BtnType type)
    : QFrame(parent), m_tag(type)
{
    setObjectName(type == VariantBtn ? QStringLiteral("variantLanguages") : QStringLiteral("recommendLanguages"));
    setStyleSheet(QStringLiteral("QFrame#%1{background: transparent; border: none; border-radius: 8px;}").arg(objectName()));
    // The width is taken from the parent once, so the parent needs its final width before this
    // block is created.
    if (parent)
        setFixedWidth(parent->width());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("blockTitle"));
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_title->setStyleSheet(QStringLiteral("QLabel{color: rgb(85,85,85); font-size: 14px; border: none;}"));
    column->addWidget(m_title);
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("chipArea"));
    container->setStyleSheet(QStringLiteral("QWidget#chipArea{border: none;}"));
    m_flow = new BaseFlowLayout(0, 8, 8, container);
    column->addWidget(container);
}

void RecordRecommendView::addLanguageButtons(const QList<MoreLanguageInfo> &languages)
{
    while (QLayoutItem *item = m_flow->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->disconnect();
            widget->setParent(nullptr);
            delete widget;
        }
        delete item;
    }
    // The chips were just deleted, so their pointers must go before anything loops over m_chips.
    m_chips.clear();
    m_languages.clear();
    for (const MoreLanguageInfo &entry : languages) {
        auto *chip = new BaseSearchlanguagebtn(entry, m_tag, this);
        m_flow->addWidget(chip);
        m_chips.append(chip);
        m_languages.append(entry);
        connect(chip, &BaseSearchlanguagebtn::sendbtninfo, this, &RecordRecommendView::buttonInfo);
    }
}

void RecordRecommendView::selectLanguage(const MoreLanguageInfo &entry, BtnType type)
{
    // A block reacts to calls of its own type, while AllListBtn reaches a block of either type.
    if (type != m_tag && type != AllListBtn)
        return;
    for (BaseSearchlanguagebtn *chip : qAsConst(m_chips)) {
        if (chip->info().lang == entry.lang)
            chip->setNormal(false);
        else if (chip->info().p_lang == entry.p_lang)
            chip->btnVarityState();
    }
}

void RecordRecommendView::releaseLanguage(const MoreLanguageInfo &entry, BtnType type)
{
    if (type != m_tag && type != AllListBtn)
        return;
    // The whole p_lang group goes back to normal, since selectLanguage changed the chosen chip and
    // its variants alike.
    for (BaseSearchlanguagebtn *chip : qAsConst(m_chips))
        if (chip->info().lang == entry.lang || chip->info().p_lang == entry.p_lang)
            chip->setNormal(true);
}

void RecordRecommendView::resetButtons()
{
    for (BaseSearchlanguagebtn *chip : qAsConst(m_chips))
        chip->setNormal(true);
}

void RecordRecommendView::updateRecommendLang(const QList<MoreLanguageInfo> &languages, bool translation)
{
    // Each language goes to the front in turn, so the last one given ends up first: A, B, C with
    // C, D given becomes C, A, B and then D, C, A, B. A known language is moved, not added twice.
    for (const MoreLanguageInfo &given : languages) {
        int found = -1;
        for (int i = 0; i < m_languages.size(); ++i) {
            if (m_languages.at(i).lang == given.lang) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            m_languages.move(found, 0);
            continue;
        }
        m_languages.prepend(given);
        // One entry is dropped per insertion, so a list of six stays at six, and one that started
        // longer keeps its length but is not cut down to six.
        if (m_languages.size() > kRecommendMaxRecent)
            m_languages.removeLast();
    }

    const QJsonArray array = MoreLanguageInfo::toJsonArray(m_languages);
    // A reference, so the assignment changes the shared catalogue itself. It comes before the file
    // is written, and a failed write is only logged: the new order still holds in memory.
    NewLanguageListEntiy &catalogue = ConfigModel::instance()->languageBaseList();
    if (translation)
        catalogue.transSuggestLanguages = m_languages;
    else
        catalogue.transferSuggestLanguages = m_languages;
    const QString path = LanguageCache::cacheFile(translation ? "trans_reco_lang" : "asr_reco_lang");
    if (LanguageCache::write(path, QJsonDocument(array)))
        LOG_LINE(QStringLiteral("save recommend language success %1").arg(path));
    else
        LOG_LINE(QStringLiteral("save recommend language fail %1").arg(path));
}
