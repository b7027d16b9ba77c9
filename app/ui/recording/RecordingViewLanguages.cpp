/*
 * Keeps the header's language controls in step with the recording: the names in the strip, the
 * translation chip and the two setup dialogs. The strip is sized in two steps: measureStrip stores
 * the distance between title and icon and emits it, fitStrip clamps the strip to a distance. The
 * delayed measurements let the header's layout settle before its geometry is read.
 */
#include "ui/recording/RecordingView.h"

#include "cloud/entity/config/LanguageListEntiy.h"
#include "config/ConfigModel.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/LanguageScroll.h"
#include "ui/RecordSettingDialog.h"
#include "ui/TranslationSettingDialog.h"
#include "ui/WheelListWidget.h"
#include "ui/transClick.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTimer>

namespace {

// The strip keeps this much room to the title and the translation icon.
constexpr int kRecordingViewStripGap = 32;
constexpr int kRecordingViewRemeasureMs = 10;

} // namespace

RecordSettingDialog *RecordingView::recordSettingDialog() const
{
    // Null before the first opening and again once the dialog is destroyed, because a QPointer
    // clears itself.
    return m_recordSettingDialog.data();
}

TranslationSettingDialog *RecordingView::translationDialog() const
{
    return m_translationDialog.data();
}

void RecordingView::onRecordLanguageChange(QList<MoreLanguageInfo> infos)
{
    if (!m_root)
        return;
    QStringList names;
    for (const MoreLanguageInfo &info : infos)
        names << info.name;
    // Without names the page turns compact: the wave grows from 48 to 188 and the transcript gives
    // way to the setup button.
    const bool compact = names.isEmpty();
    if (compact) {
        m_list->hide();
        m_wave->setFixedHeight(188);
        m_root->setMaximumHeight(378);
    } else {
        // Shown only while its own stack page is current; otherwise the list would appear over the
        // other page.
        if (m_stack->currentIndex() == 0)
            m_list->show();
        m_wave->setFixedHeight(48);
        m_root->setMaximumHeight(10000);
    }
    m_asr->setVisible(compact);
    m_desktop->setVisible(!compact);
    m_live->setVisible(!compact);
    m_transferScroll->setVisible(!compact);
    m_transIcon->setVisible(!compact);
    m_transChip->setVisible(!compact);
    if (!compact)
        m_transferScroll->addLabel(names);
}

void RecordingView::onTransDialogSelected(QString name)
{
    if (!m_transChip)
        return;
    if (name.isEmpty()) {
        m_transChip->clearTranslation();
        return;
    }
    m_transChip->setTranslation(name);
    QTimer::singleShot(kRecordingViewRemeasureMs, this, &RecordingView::measureStrip);
}

void RecordingView::onTranslationClose()
{
    if (m_transChip)
        m_transChip->clearTranslation();
}

void RecordingView::openRecordSetting()
{
    // Each opening builds a new dialog with the page as parent; the pointer follows the latest
    // one.
    m_recordSettingDialog = new RecordSettingDialog(1, this);
    connect(m_recordSettingDialog.data(), &RecordSettingDialog::sg_refreshInUse, m_transferScroll,
            &LanguageScroll::addLabel);
    connect(m_recordSettingDialog.data(), &RecordSettingDialog::sg_onclosePop, this, &RecordingView::onGotoSuspendView);
    m_recordSettingDialog->showPop();
}

void RecordingView::openTranslationSetting()
{
    m_translationDialog = new TranslationSettingDialog(this);
    connect(m_translationDialog.data(), &TranslationSettingDialog::sg_onclosePop, this,
            &RecordingView::onGotoSuspendView);
    m_translationDialog->showPop();
}

void RecordingView::onTranslationChipClosed()
{
    ConfigModel::instance()->setTranslateLanguage(LanguageListEntiy());
    QTimer::singleShot(kRecordingViewRemeasureMs, this, &RecordingView::measureStrip);
}

void RecordingView::measureStrip()
{
    if (!m_title || !m_transIcon)
        return;
    // Both points are mapped to the page, so they compare even if the widgets have different
    // parents. A title ending at 200 and an icon starting at 620 give 420.
    const QPoint x1 = m_title->mapTo(this, QPoint(m_title->width(), 0));
    const QPoint x2 = m_transIcon->mapTo(this, QPoint(0, 0));
    m_stripDistance = qAbs(x2.x() - x1.x());
    emit sg_languageWith(m_stripDistance);
}

void RecordingView::fitStrip(int distance)
{
    // With a distance of 420 the room is 388: content of 500 is cut to 388 under the overlay,
    // content of 300 keeps its width without one. A distance below the gap gives width 0, not a
    // negative one.
    const int content = m_transferScroll->lastWidth();
    const int room = distance - kRecordingViewStripGap;
    m_transferScroll->setOverlayVisible(room < content);
    m_transferScroll->setFixedWidth(qMax(0, qMin(content, room)));
}

// The argument is unused because fitStrip asks the strip itself. It fits at once with the last
// known distance, then measures again.
void RecordingView::onStripWidth(int width)
{
    Q_UNUSED(width)
    fitStrip(m_stripDistance);
    QTimer::singleShot(kRecordingViewRemeasureMs, this, &RecordingView::measureStrip);
}
