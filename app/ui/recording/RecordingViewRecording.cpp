/*
 * Takes the page through a recording: the start fills the header, audio feeds the waveform, engine
 * errors drive the warning pill, and the end either empties the page or closes it. An end that
 * arrives while a menu is open is only stored in the pending fields and the menu hidden, so that
 * rows and page are not torn down beneath the menu's own loop. Live sharing keeps one dialog: a
 * stored link is shown again, otherwise a new one is requested and the reply fills the dialog.
 * Running out of transcription quota disables sharing and leaves either the existing transcript or
 * the quota page.
 */
#include "ui/recording/RecordingView.h"

#include "core/log/LogLine.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "device/model/VorxModel.h"
#include "recording/RecordManager.h"
#include "store/db/Dbmanager.h"
#include "store/db/RecordDAO.h"
#include "ui/BasePopDialog.h"
#include "ui/ClickWidget.h"
#include "ui/FormatDateTime.h"
#include "ui/Toast.h"
#include "ui/WheelListWidget.h"
#include "ui/recording/RecordLiveShareDialog.h"
#include "ui/recording/RecordLiveShareQrCodeDialog.h"
#include "ui/recording/RecordingLabel.h"
#include "ui/recording/RecordingPainter.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidgetItem>
#include <QMenu>
#include <QStackedLayout>

namespace {

// The live-share type the page asks for.
constexpr int kRecordingViewLiveType = 9;

} // namespace

BasePopDialog *RecordingView::noDataNotice() const
{
    return m_noDataNotice.data();
}

QMenu *RecordingView::openMenu() const
{
    return m_menu.data();
}

void RecordingView::onRecordStart(QString id)
{
    const RecordEntity record = Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(id);
    // Type 2 has no case of its own and gets the general title, like any unknown value.
    switch (record.RECORDTYPE) {
    case 0:
        m_title->setText(tr("Recording a call..."));
        break;
    case 1:
        m_title->setText(tr("Recording audio/video..."));
        break;
    case 3:
        m_title->setText(tr("Performing live recording..."));
        break;
    default:
        m_title->setText(tr("Recording..."));
        break;
    }
    // CREATETIME counts milliseconds since the epoch, so 86400000 is one day after it. A value
    // that does not parse becomes 0 and shows the epoch itself.
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(record.CREATETIME.toLongLong()).toLocalTime();
    m_startTime->setText(formatDateTime(created));
    updateMuteButton();
}

void RecordingView::onRecordAudio(bool mic, QByteArray data)
{
    if (!m_painter)
        return;
    // The microphone and the other source go to separate painter inputs and are not mixed here.
    if (mic)
        m_painter->appendByteData2(data);
    else
        m_painter->appendByteData(data);
}

// Each error source has its own flag, and an empty errorInfo marks that source as recovered. The
// page is healthy only when all three are: if network and then engine fail, a network recovery
// alone leaves the pill up.
void RecordingView::onEngineState(int type, QString errorInfo)
{
    if (!m_pill)
        return;
    const bool ok = errorInfo.isEmpty();
    switch (type) {
    case RecordManager::REC_ERR_NETWORK:
        m_networkOk = ok;
        break;
    case RecordManager::REC_ERR_ENGINE:
        m_engineOk = ok;
        break;
    case RecordManager::REC_ERR_DATA:
        m_dataOk = ok;
        break;
    default:
        break;
    }
    // Done before the early return below, so a second error while the page is already unhealthy
    // still replaces the text.
    if (!ok) {
        m_pillText->setText(errorInfo);
        // Each text gets its own width.
        m_pill->adjustSize();
        placePill();
    }

    const bool healthy = m_networkOk && m_engineOk && m_dataOk;
    // Colours and visibility change only when the overall state flips, not on each report.
    if (healthy == m_healthy)
        return;
    m_healthy = healthy;
    if (healthy) {
        m_pill->hide();
        m_painter->setPlayLineColor(QColor(QStringLiteral("#086de6")));
        m_wave->setStyleSheet(QStringLiteral(
            "QWidget#wave-container{background: #DDDDDD;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 8px;}"));
    } else {
        m_pill->show();
        m_pill->raise();
        m_painter->setPlayLineColor(QColor(QStringLiteral("#F63C00")));
        m_wave->setStyleSheet(
            QStringLiteral("QWidget#wave-container{background: #DDDDDD;border: 1px solid #DF3B3B;border-radius: 8px;}"));
    }
}

void RecordingView::placePill()
{
    // Keeps the pill 20 from the wave's right edge and 10 from its top: a wave of 800 and a pill
    // of 200 give x = 580. The pill's width enters the sum, so its size must be adjusted first.
    if (m_pill && m_wave)
        m_pill->move(m_wave->width() - m_pill->width() - 20, 10);
}

void RecordingView::onRecordEnd(QString id, bool record)
{
    // The device model's status, not an argument, tells an interruption from a real end.
    const bool interrupted = m_vorxManager->vorxModel()->recordStatus() == EquipmentNamespace::RS_INTERRUPT;
    // A menu of the page runs its own loop, the mark menu inside a row label's release
    // handler: close it and act once it returned. A closing end outranks an interruption.
    if (m_menu) {
        if (!interrupted) {
            m_pendingEnd = PendingEnd::ClosePage;
            // Only closing needs the id and the record flag, so an interruption stores neither.
            m_pendingId = id;
            m_pendingRecord = record;
        } else if (m_pendingEnd == PendingEnd::None) {
            m_pendingEnd = PendingEnd::ClearTranscript;
        }
        // Open submenus go first, then the menu itself; hiding it lets its loop return, after
        // which runPendingEnd acts on the stored end.
        for (QMenu *child : m_menu->findChildren<QMenu *>())
            child->hide();
        m_menu->hide();
        return;
    }
    // Interrupted: the recording goes on as a new one in this page.
    if (interrupted)
        clearTranscript();
    else
        endPage(id, record);
}

void RecordingView::clearTranscript()
{
    // The rows go on a later turn of the loop: a row label's release handler may still be
    // on the stack (the mark menu ran inside it).
    while (m_list->count() > 0) {
        // Always the first item, since taking it out moves the others up.
        QListWidgetItem *item = m_list->item(0);
        if (QWidget *row = m_list->itemWidget(item)) {
            // The labels outlive this call until their deferred deletion. Disconnecting them keeps
            // a late signal from reaching the page with a paragraph index whose state is gone.
            for (RecordingLabel *label : row->findChildren<RecordingLabel *>())
                disconnect(label, nullptr, this, nullptr);
            row->hide();
            m_list->removeItemWidget(item);
            row->deleteLater();
        }
        // takeItem hands the item over to the caller, which must delete it.
        delete m_list->takeItem(0);
    }
    m_list->clear();
    // This state is indexed by paragraph and must go with the rows; a leftover entry would be
    // applied to a row of the new recording that has the same index.
    m_topLabels.clear();
    m_bottomLabels.clear();
    m_fittedRows.clear();
    m_heldRows.clear();
    m_heldRefitFrom = -1;
    m_prefixLengths.clear();
    m_inProgressParagraphs.clear();
    m_transcript.reset();
    m_selectedParagraph = -1;
    m_painter->clearAllData();
}

void RecordingView::endPage(const QString &id, bool record)
{
    LOG_LINE(QStringLiteral("RecordingView end %1 %2 visible %3").arg(id).arg(record).arg(isVisible()));
    // A hidden page closes without switching, so the user is not pulled away from another page.
    if (isVisible()) {
        if (record && !id.isEmpty()) {
            // The outer page is switched first, then the list inside it. Without a kept recording
            // or an id there is nothing to list, so the device page is shown instead.
            emit onSwitch(QStringLiteral("MATERIAL"), QStringLiteral("MAIN"));
            emit onSwitch(QStringLiteral("MATERIALLIST"), QStringLiteral("MATERIAL"));
        } else {
            emit onSwitch(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        }
    }
    emit onClose(QStringLiteral("RECORD"));
    close();
}

void RecordingView::onFinishClicked()
{
    // Only asks for the stop; the page stays as it is until onRecordEnd runs.
    m_vorxManager->stopRecord();
}

void RecordingView::onLiveClicked()
{
    // Refused: no share dialog opens, so none brings the caption window back.
    if (!m_live->isEnabled()) {
        m_switchBackPending = false;
        return;
    }
    // A link that is still stored is shown again without a new request; clearShare is what makes
    // the next click ask for one.
    if (!m_liveShareDialog->url().isEmpty()) {
        m_liveShareDialog->showPop();
        return;
    }
    RecordManager::instance()->beginLiving(kRecordingViewLiveType);
}

void RecordingView::onShowLiveShareDialog(QString result)
{
    // Malformed JSON or a missing "data" object yields empty objects here, not an error, so such
    // replies end in the branch for a missing link. A missing password alone does not stop the
    // share.
    const QJsonObject data = QJsonDocument::fromJson(result.toUtf8()).object().value(QStringLiteral("data")).toObject();
    const QString url = data.value(QStringLiteral("url")).toString();
    const QString pwd = data.value(QStringLiteral("pwd")).toString();
    // A reply without a link is a failed share, not an empty one.
    if (url.isEmpty()) {
        LOG_LINE(QStringLiteral("live share reply without a link"));
        m_liveShareDialog->clearShare();
        m_switchBackPending = false; // no dialog opens for the caption window
        Toast::instance()->show(2, tr("Live stream failed. Try again later"));
        return;
    }
    m_liveShareDialog->setShareInfo(url, pwd);
    m_liveShareDialog->setQrCode(true, url);
    m_liveShareDialog->showPop();
}

void RecordingView::onliveShareNoData()
{
    if (!m_liveShareDialog->isHidden())
        m_liveShareDialog->hide();
    // The dead link must not be offered again.
    m_liveShareDialog->clearShare();
    // At most one notice is kept: the old one is deleted on a later turn of the loop, and the
    // pointer moves to the new one.
    if (m_noDataNotice)
        m_noDataNotice->deleteLater();

    auto *notice = new BasePopDialog(this);
    m_noDataNotice = notice;
    notice->closeOnOk = false;
    notice->oneUse = true;
    notice->setPopSize(400, 192);
    notice->setTexts(tr("The live stream link becomes invalid"),
                     tr("The live stream link you just shared becomes invalid due to no content for a long time."),
                     tr("Share again"), tr("Cancel"));
    connect(notice, &BasePopDialog::sg_onclosePop, this, &RecordingView::onGotoSuspendView);
    // The notice is the sender, so the captured pointer is valid whenever this runs. The link is
    // cleared once more because a reply may have stored one while the notice was open.
    connect(notice, &BasePopDialog::sg_confirm, this, [this, notice] {
        m_liveShareDialog->clearShare();
        RecordManager::instance()->beginLiving(kRecordingViewLiveType);
        // OK hid the notice; it stays until it is cancelled or closed.
        notice->showPop();
    });
    notice->showPop();
}

void RecordingView::onTransInsufficient()
{
    // Paragraphs already transcribed stay readable with the tip below them; with none, the quota
    // page takes the list's place.
    if (RecordManager::instance()->paragraphs()) {
        m_stack->setCurrentIndex(0);
        m_bottomTip->show();
    } else {
        m_stack->setCurrentIndex(1);
        m_bottomTip->hide();
    }
    // onLiveClicked checks this state and refuses to share from now on.
    m_live->setEnabled(false);
}

void RecordingView::onInOtherTransfer(bool isOtherTrans)
{
    // In any other present type the notice keeps its current visibility.
    if (m_vorxManager->presentType() != EquipmentNamespace::PT_NORMAL)
        return;
    m_otherDevice->setVisible(isOtherTrans);
}
