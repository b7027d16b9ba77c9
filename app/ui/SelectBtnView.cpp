#include "ui/SelectBtnView.h"

#include "core/log/LogLine.h"
#include "ui/BaseFlowLayout.h"
#include "ui/BaseSearchlanguagebtn.h"
#include "ui/Toast.h"

namespace {

constexpr int kSelectBtnMaxChips = 3;

} // namespace

SelectBtnView::SelectBtnView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("selectedLanguages"));
    m_flow = new BaseFlowLayout(0, 8, 8, this);
}

SelectBtnView::~SelectBtnView()
{
    discardChips();
}

void SelectBtnView::discardChips()
{
    while (QLayoutItem *item = m_flow->takeAt(0))
        delete item;
    m_record.clear();
    qDeleteAll(m_chips);
    m_chips.clear();
}

void SelectBtnView::addLanguageButtons(const QList<MoreLanguageInfo> &languages)
{
    discardChips();
    for (const MoreLanguageInfo &entry : languages) {
        auto *chip = new BaseSearchlanguagebtn(entry, 2, nullptr);
        chip->hide();
        m_chips.append(chip);
        connect(chip, &BaseSearchlanguagebtn::removebtn, this, &SelectBtnView::removeButton);
    }
}

void SelectBtnView::relayout()
{
    m_flow->invalidate();
    m_flow->activate();
    updateGeometry();
    update();
}

void SelectBtnView::place(BaseSearchlanguagebtn *chip)
{
    m_flow->addWidget(chip);
    chip->show();
    relayout();
}

bool SelectBtnView::addButtons(const MoreLanguageInfo &entry, BtnType type)
{
    if (entry.lang.isEmpty())
        return false;
    if (m_record.size() >= kSelectBtnMaxChips) {
        Toast::instance()->show(2, tr("The selected language has reached the maximum limit"));
        LOG_LINE(QStringLiteral("max language num is 3"));
        return false;
    }
    for (const Placed &placed : qAsConst(m_record)) {
        const MoreLanguageInfo &chosen = placed.first->info();
        if (chosen.lang == entry.lang || chosen.p_lang == entry.p_lang) {
            Toast::instance()->show(2, tr("Incompatible with the selected language"));
            return false;
        }
    }
    BaseSearchlanguagebtn *chip = findButton(entry.lang, false);
    if (!chip) {
        emit addbtnOK(entry, type);
        return true;
    }
    m_flow->addWidget(chip);
    emit addbtnOK(entry, type);
    m_record.append(Placed(chip, type));
    if (m_record.size() >= 2)
        emit openMoreLangUage(true);
    chip->show();
    relayout();
    return true;
}

BaseSearchlanguagebtn *SelectBtnView::findButton(const QString &lang, bool add)
{
    for (BaseSearchlanguagebtn *chip : qAsConst(m_chips)) {
        if (chip->info().lang != lang)
            continue;
        if (add) {
            bool recorded = false;
            for (const Placed &placed : qAsConst(m_record))
                recorded = recorded || placed.first == chip;
            // A code stored twice places its chip once.
            if (!recorded) {
                m_record.append(Placed(chip, AllListBtn));
                place(chip);
            }
        }
        return chip;
    }
    return nullptr;
}

void SelectBtnView::removeButton(const MoreLanguageInfo &entry)
{
    for (int i = 0; i < m_record.size();) {
        const Placed placed = m_record.at(i);
        if (placed.first->info().lang != entry.lang) {
            ++i;
            continue;
        }
        m_flow->removeWidget(placed.first);
        emit removetnOK(placed.first->info(), placed.second);
        m_record.removeAt(i);
        if (m_record.size() < 2)
            emit openMoreLangUage(false);
        placed.first->hide();
        relayout();
    }
}
