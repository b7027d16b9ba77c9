#pragma once

#include "cloud/entity/config/MoreLanguageInfo.h"
#include "core/options/AlphaComboxEntity.h"
#include "core/options/FontSizeComboxEntity.h"
#include "store/entity/SentenceEntity.h"
#include "store/entity/TranscriptParagraphs.h"
#include "ui/BaseDragWidget.h"
#include "ui/IBaseView.h"

#include <QColor>
#include <QList>
#include <QVariant>

#include <functional>
#include <memory>

class AnimationWidget;
class AsrScrollArea;
class ClickWidget;
class ConfigModel;
class HLabel;
class NormalComboxListMenu;
class QLabel;
class QStackedLayout;
class RecordingStartWidget;
class VorxManager;
class transClick;

// The floating caption window (SUSPEND): a frameless, always-on-top, translucent top-level
// window that shows the running recording's live transcript in a caption line and, with
// translation on, a translation line; while the pointer is over it a toolbar offers the
// recording controls. Created by the presenter manager without a parent; it hides on a
// close request and on hand-overs to the recording page, and closes for good (deleting
// itself) only when the recording ends. Reads the recording manager, the configuration
// model and the dongle model. GUI thread only.
class SuspendView : public BaseDragWidget, public IBaseView
{
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 719;
    static constexpr int ToolbarHeight = 74;
    static constexpr int NoticeMs = 2000;

    // What the window reads of the running recording; the default reads the recording
    // manager. Tests hand in a prepared transcript.
    struct Recording
    {
        std::function<std::shared_ptr<const TranscriptParagraphs>()> paragraphs;
        std::function<int()> recordType; // 0 call, 1 playback captions, 3 scene, -1 none
        std::function<bool()> roleAuto;
        std::function<void()> queryTransInsufficient;
    };

    explicit SuspendView(QWidget *parent = nullptr);
    ~SuspendView() override;

    void load() override;
    // Replaces what the window reads of the recording; set before load.
    void setRecordingForTesting(Recording recording) { m_recording = std::move(recording); }

    // For tests.
    AnimationWidget *captionLine() const { return m_captionLine; }
    AnimationWidget *translationLine() const { return m_translationLine; }
    QWidget *captionArea() const { return m_captionArea; }
    QWidget *toolbar() const { return m_toolbar; }
    QWidget *noticeOverlay() const { return m_notice; }
    RecordingStartWidget *countdownPage() const { return m_countdown; }
    int currentPage() const;
    int displayMode() const { return m_displayMode; }
    int fontSize() const { return m_currentFont.size; }
    int opacity() const { return m_currentAlpha.alpha; }
    QColor captionBackground() const { return m_captionBackground; }
    bool isMuted() const { return m_muted; }
    int storedWidth() const { return m_width; }

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void sg_fontSizeChanged();
    void sg_alphaChanged();
    void sg_deliverDataToRecord(QString name, QString data);

public slots:
    void initWidget();
    // Caption layout: shows or hides the translation line and restyles the caption line.
    void setShowMode(bool hasTrans);
    // Fits the caption area's and the window's height to the lines and the toolbar.
    void resizeView();
    // Rebuilds both lines from the live transcript; the list is not read.
    void onRecordResult(QList<SentenceEntity *> sentences);
    // Sizes both lines from the font size (check true: only logs), then resizeView.
    void updateViewSizeFirst(bool check);
    void updateViewSizeFirst() { updateViewSizeFirst(false); }
    // A translation target's display name, empty when translation is off.
    void refreshTrans(QString language);
    void onRecordEnd(QString id, bool record);
    void onRecordLanguageChange(QList<MoreLanguageInfo> languages);
    void onliveShareNoData();
    void onFontListItemSelected(int index);
    void onAlphaListItemSelected(int index);
    void refreshMute();
    void onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    void onTransInsufficient();
    void onInOtherTransfer(bool isOtherTrans);
    // The time-insufficient page.
    QWidget *createTransNoTimeWidget();

protected:
    void timerEvent(QTimerEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct MenuButton
    {
        ClickWidget *button = nullptr;
        HLabel *icon = nullptr;
        QLabel *text = nullptr;
        QLabel *arrow = nullptr;
        NormalComboxListMenu *menu = nullptr;
    };

    void connectRecording();
    void registerConfig();
    QWidget *buildCaptionPage();
    QWidget *buildToolbar();
    ClickWidget *buildRecordingButton(QWidget *parent);
    ClickWidget *buildLiveButton(QWidget *parent);
    MenuButton buildMenuButton(QWidget *parent, const char *name, bool font);
    ClickWidget *buildFinishButton(QWidget *parent);
    void setMenuLook(const MenuButton &menu, bool font, bool open);
    void openMenu(const MenuButton &menu, bool font);
    void handOver(const QString &data);
    void showNotice(const QString &text);
    void place();
    void onFontSizeChanged();
    void onAlphaChanged();
    void onCountdownClicked(bool start);
    void onMuteClicked();
    void onRecordingModeClicked();

    Recording m_recording;
    VorxManager *m_vorxManager;   // not owned: the process-wide device controller
    ConfigModel *m_configModel;   // not owned: the process-wide configuration model

    // Built by initWidget, owned through the widget tree.
    AnimationWidget *m_captionLine = nullptr;
    AnimationWidget *m_translationLine = nullptr;
    QWidget *m_captionArea = nullptr;
    QStackedLayout *m_pages = nullptr;
    RecordingStartWidget *m_countdown = nullptr;
    QWidget *m_toolbar = nullptr;
    ClickWidget *m_liveButton = nullptr;
    QLabel *m_liveText = nullptr;
    ClickWidget *m_muteButton = nullptr;
    HLabel *m_muteIcon = nullptr;
    AsrScrollArea *m_languageStrip = nullptr;
    HLabel *m_translationIcon = nullptr;
    transClick *m_translationChip = nullptr;
    QWidget *m_notice = nullptr;
    QLabel *m_noticeText = nullptr;
    MenuButton m_fontMenu;
    MenuButton m_alphaMenu;

    int m_noticeTimer = 0;
    int m_width = 0;
    QList<FontSizeComboxEntity *> m_fontList; // owned
    FontSizeComboxEntity m_currentFont;
    QList<AlphaComboxEntity *> m_alphaList; // owned
    AlphaComboxEntity m_currentAlpha;
    QColor m_captionBackground{0, 0, 0, 230};
    quint16 m_captionAlpha = 153;
    QColor m_toolbarBackground{0, 0, 0, 230};
    QString m_family; // the caption family, from the application's first font
    int m_displayMode = 2;
    bool m_built = false;
    bool m_menuOpen = false;
    bool m_closeAllowed = false;
    bool m_muted = false;
    bool m_otherDeviceTranscribing = false;
};
