#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"
#include "store/entity/SentenceEntity.h"
#include "store/entity/TranscriptParagraphs.h"
#include "ui/IScreenViews.h"

#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class BasePopDialog;
class ClickWidget;
class HLabel;
class LanguageScroll;
class QHBoxLayout;
class QListWidgetItem;
class QLabel;
class QMenu;
class QResizeEvent;
class QShowEvent;
class QStackedLayout;
class QWheelEvent;
class RecordLiveShareDialog;
class RecordingLabel;
class RecordSettingDialog;
class RecordingPainter;
class TranslationSettingDialog;
class VorxManager;
class WheelListWidget;
class transClick;

// The live recording page (RECORD): header (title, start time, recognition languages,
// translation target), live waveform, transcript and toolbar (subtitle mode, transcription
// setup, live sharing, page width, elapsed time, mute, finish). It records nothing itself:
// it follows RecordManager, the device controller and ConfigModel and asks them to act.
// When the recording ends it hands over to the record list or the device page and closes
// (deleted on close); an interrupted recording only empties it. Texts from the recording
// services are shown as plain text. GUI thread only.
class RecordingView : public QWidget, public IRecordView
{
    Q_OBJECT
public:
    explicit RecordingView(QWidget *parent = nullptr);
    ~RecordingView() override;

    void load() override;

    // ms as HH:MM:SS, each part at least two digits, hours unbounded.
    static QString elapsedText(qint64 ms);

    // The widgets a test reads; null until the first load.
    QLabel *titleLabel() const { return m_title; }
    QLabel *startTimeLabel() const { return m_startTime; }
    QLabel *timeLabel() const { return m_time; }
    QWidget *warningPill() const { return m_pill; }
    QLabel *warningText() const { return m_pillText; }
    RecordingPainter *painter() const { return m_painter; }
    WheelListWidget *transcriptList() const { return m_list; }
    QStackedLayout *transcriptStack() const { return m_stack; }
    LanguageScroll *languageStrip() const { return m_transferScroll; }
    HLabel *translationIcon() const { return m_transIcon; }
    transClick *translationChip() const { return m_transChip; }
    RecordLiveShareDialog *liveShareDialog() const { return m_liveShareDialog; }
    RecordSettingDialog *recordSettingDialog() const;
    TranslationSettingDialog *translationDialog() const;
    BasePopDialog *noDataNotice() const;
    QMenu *openMenu() const;
    bool switchBackPending() const { return m_switchBackPending; }
    bool transcriptionHealthy() const { return m_healthy; }
    int stripDistance() const { return m_stripDistance; }
    // The clock of the wheel's hold, in seconds since the epoch; the system clock by default.
    void setSecondsSource(std::function<qint64()> source) { m_seconds = std::move(source); }

    // Transcript state a test reads.
    int prefixLength(int paragraph) const { return m_prefixLengths.value(paragraph, 0); }
    QSet<int> inProgressParagraphs() const { return m_inProgressParagraphs; }
    int micInProgressParagraph() const { return m_micInProgressParagraph; }
    int speakerInProgressParagraph() const { return m_speakerInProgressParagraph; }
    bool labelPressed() const { return m_labelPressed; }
    // Process-wide: where refitting resumes after a hidden spell.
    static int resumeIndex();

    // The family a transcript language code asks for on the label; other codes keep it.
    static void setLanguageFont(QLabel *label, const QString &code);

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname) override;
    void onSwitch(QString name);
    void sg_resizeEvent(QResizeEvent *event);
    void sg_updateAPPminWidth(int width);
    void sg_languageWith(int width);

public slots:
    void onRecordStart(QString id);
    // The transcript changed: re-renders the rows that can have changed (argument unread).
    void onRecordResult(QList<SentenceEntity *> sentences);
    void onRecordAudio(bool mic, QByteArray data);
    void onRecordEnd(QString id, bool record);
    void onRecordLanguageChange(QList<MoreLanguageInfo> infos);
    void onTransDialogSelected(QString name);
    void onTranslationClose();
    void onWheelEvent(QWheelEvent *event);
    void onliveShareNoData();
    void onShowLiveShareDialog(QString result);
    void onEngineState(int type, QString errorInfo);
    // A request of the floating caption window.
    void onPresentDeliverData(QString name, QString data);
    void onGotoSuspendView();

    // Selection, marks and copy in the transcript (RecordingViewTranscript.cpp).
    void onLabelPress();
    void onLabelRelease(bool selection);
    void onParagraphFontChanged(int index);
    void onSelection(int index, int start, int end, QString selection);
    void onMarkClick();
    void onNoMarkClick();
    void onCopyClick();
    void onMenuHide();

protected:
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Building (RecordingView.cpp).
    void initWidget();
    void buildTree();
    void buildHeader(QWidget *root, QHBoxLayout *row);
    QWidget *buildWave(QWidget *root);
    QWidget *buildQuotaPage(QWidget *parent);
    QWidget *buildBottomTip(QWidget *root);
    void buildToolbar(QWidget *root, QHBoxLayout *row);
    void connectTree();
    void loadFromRecording();
    void panelChange(int type);
    void openPageWidthMenu();
    void onSubtitleMode();

    // Mute.
    void onMuteClicked();
    void updateMuteButton();
    void onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    void onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);

    // Languages (RecordingViewLanguages.cpp).
    void openRecordSetting();
    void openTranslationSetting();
    void onTranslationChipClosed();
    void measureStrip();
    void fitStrip(int distance);
    void onStripWidth(int width);

    // The recording (RecordingViewRecording.cpp).
    void onInOtherTransfer(bool isOtherTrans);
    void onTransInsufficient();
    void onLiveClicked();
    void onFinishClicked();
    void endPage(const QString &id, bool record);
    // Empties the transcript and the waveform of an interrupted recording; rows go later.
    void clearTranscript();
    void placePill();

    // The transcript (RecordingViewTranscript.cpp).
    QWidget *createParagraphWidget(int index, const TranscriptParagraph &paragraph, QListWidgetItem *item);
    QString speakerLabel(const TranscriptParagraph &paragraph) const;
    // The paragraph's rich text; translation (when not null) gets its translations.
    QString getParagraphText(int index, const TranscriptParagraph &paragraph, QString *translation);
    void resizeParagraphs(int width, int first, int end);
    // Whether the transcript can be seen: the page shown and its window not minimised.
    bool transcriptOnScreen() const;
    // Applies what results changed while the transcript was off screen, once it is on screen.
    void showHeldTranscript();
    void watchWindow();
    void onTranscriptResize(QResizeEvent *event);
    void autoScroll();
    void mark(bool set);
    bool isInProgressParagraph(int index) const;
    // The end that arrived while the mark menu ran, once it returned.
    void runPendingEnd();

    bool m_initialised = false;
    int m_timerId = -1;
    VorxManager *m_vorxManager = nullptr; // process-wide
    bool m_switchBackPending = false;
    bool m_networkOk = true;
    bool m_engineOk = true;
    bool m_dataOk = true;
    bool m_healthy = true;
    int m_stripDistance = 0;
    int m_lastScrollValue = 0;
    bool m_dongleMuted = false;
    bool m_headsetMuted = false;
    qint64 m_lastWheelTime = 0;
    quint16 m_autoScrollDelay = 3;
    std::function<qint64()> m_seconds = [] { return QDateTime::currentSecsSinceEpoch(); };

    // An end that arrived while a menu of the page ran its own loop; run once it returned.
    enum class PendingEnd { None, ClearTranscript, ClosePage };
    PendingEnd m_pendingEnd = PendingEnd::None;
    QString m_pendingId;
    bool m_pendingRecord = false;
    QPointer<QMenu> m_menu;

    // Transcript state (see RecordingViewTranscript.cpp). m_transcript keeps the manager's
    // paragraphs alive while the page shows them.
    std::shared_ptr<const TranscriptParagraphs> m_transcript;
    QMap<int, int> m_prefixLengths;
    QSet<int> m_inProgressParagraphs;
    int m_micInProgressParagraph = -1;
    int m_speakerInProgressParagraph = -1;
    bool m_labelPressed = false;
    int m_selectedParagraph = -1;
    int m_selectionStart = 0;
    int m_selectionEnd = -1;
    QString m_selectedText;
    // The rows' labels by paragraph index; the rows own them.
    QList<QPointer<RecordingLabel>> m_topLabels;
    QList<QPointer<RecordingLabel>> m_bottomLabels;
    // Each row as its last fitting left it (width -1: never fitted).
    struct FittedRow
    {
        int width = -1;
        QString top;
        QFont topFont;
        QSize topSize;
        int topMaximumHeight = 0;
        bool bottomShown = false;
        QString bottom;
        QFont bottomFont;
        QSize bottomSize;
        int bottomMaximumHeight = 0;
        QSize rowSize;
        QSize itemHint;
        bool operator==(const FittedRow &other) const
        {
            return width == other.width && top == other.top && topFont == other.topFont && topSize == other.topSize &&
                   topMaximumHeight == other.topMaximumHeight && bottomShown == other.bottomShown &&
                   bottom == other.bottom && bottomFont == other.bottomFont && bottomSize == other.bottomSize &&
                   bottomMaximumHeight == other.bottomMaximumHeight && rowSize == other.rowSize &&
                   itemHint == other.itemHint;
        }
    };
    QVector<FittedRow> m_fittedRows;
    // What updates made of an existing row while the transcript was off screen, applied once
    // it is on screen: the last texts, the family the language fonts came to (empty: kept)
    // and whether a font was set at all, the translation label's last text and visibility.
    struct HeldRow
    {
        QString top;
        bool topFontSet = false;
        QString topFamily;
        bool bottomTextSet = false;
        QString bottom;
        bool bottomFontSet = false;
        QString bottomFamily;
        bool bottomShown = false;
    };
    QMap<int, HeldRow> m_heldRows;
    // The first row a shown page's updates would have refitted meanwhile; -1 for none.
    int m_heldRefitFrom = -1;
    QPointer<QWidget> m_watchedWindow; // the page's window, for its minimised state

    // All children of the page.
    QHBoxLayout *m_pageLayout = nullptr;
    QWidget *m_root = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_startTime = nullptr;
    QWidget *m_otherDevice = nullptr;
    LanguageScroll *m_transferScroll = nullptr;
    HLabel *m_transIcon = nullptr;
    transClick *m_transChip = nullptr;
    QWidget *m_wave = nullptr;
    RecordingPainter *m_painter = nullptr;
    QWidget *m_pill = nullptr;
    QLabel *m_pillText = nullptr;
    QStackedLayout *m_stack = nullptr;
    WheelListWidget *m_list = nullptr;
    QWidget *m_quotaPage = nullptr;
    QWidget *m_bottomTip = nullptr;
    ClickWidget *m_desktop = nullptr;
    ClickWidget *m_asr = nullptr;
    ClickWidget *m_live = nullptr;
    ClickWidget *m_more = nullptr;
    QLabel *m_time = nullptr;
    ClickWidget *m_mute = nullptr;
    HLabel *m_muteIcon = nullptr;
    ClickWidget *m_finish = nullptr;
    RecordLiveShareDialog *m_liveShareDialog = nullptr;
    QPointer<RecordSettingDialog> m_recordSettingDialog;
    QPointer<TranslationSettingDialog> m_translationDialog;
    QPointer<BasePopDialog> m_noDataNotice;
};
