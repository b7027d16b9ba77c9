#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class ClickWidget;
class HLabel;
class LanguageScroll;
class MoreLanguageInfo;
class PairManageDialog;
class QLabel;
class QPushButton;
class RecordSettingDialog;
class RecordingStartDialog;
class VorxManager;
class headSettingDialog;
class inputDeviceviewCard;
class recordCard;

// The device page while a dongle is present: the dongle card (settings, new-firmware
// badge, the PC's default input and output devices), the earbud card (state, search,
// noise control) and the recording card (languages, the recording modes). Driven by the
// device page; commands go through the device controller. GUI thread only.
class inputDeviceView : public QWidget
{
    Q_OBJECT
public:
    explicit inputDeviceView(QWidget *parent = nullptr);
    ~inputDeviceView() override;

    // -1, 0 or 1 as a is older than, equal to or newer than b: per dotted number when both
    // are version numbers, else as text.
    static int compareVersions(const QString &a, const QString &b);

    void updateInput(bool state, QString name);
    void updateOutput(bool state, QString name);
    void setMicClosed(bool closed);
    void refreshStartEnable(bool enable);
    void setNewVersion(QString version);
    void charge();
    void updateDenoise(int mode);
    void tabSelected(int index);
    void updateHeadsetNone();
    void updateHeadsetConnected();
    void updateHeadsetConnFail();
    void updateHeadsetNoInfo();
    void updateHeadsetUnknown();
    void onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    void onRecordLanguagesChanged(const QList<MoreLanguageInfo> &languages);

    // The parts, for the device page and tests.
    QPushButton *newVersionBadge() const { return m_badge; }
    inputDeviceviewCard *inputCard() const { return m_inputCard; }
    inputDeviceviewCard *outputCard() const { return m_outputCard; }
    recordCard *callCard() const { return m_callCard; }
    recordCard *captionCard() const { return m_captionCard; }
    recordCard *sceneCard() const { return m_sceneCard; }
    ClickWidget *dongleCard() const { return m_dongleCard; }
    ClickWidget *earbudCard() const { return m_earbudCard; }
    ClickWidget *recordingCard() const { return m_recordingCard; }
    HLabel *earbudPicture() const { return m_headPicture; }
    QLabel *earbudName() const { return m_headName; }
    HLabel *earbudArrow() const { return m_headArrow; }
    QLabel *batteryIcon() const { return m_batteryIcon; }
    QLabel *batteryPercent() const { return m_batteryPercent; }
    QLabel *percentSign() const { return m_percentSign; }
    QWidget *denoiseRow() const { return m_denoiseRow; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *solutionsButton() const { return m_solutions; }
    QPushButton *denoiseButton(int index) const { return m_denoise[index]; }
    LanguageScroll *languageStrip() const { return m_strip; }
    PairManageDialog *pairDialog() const;
    headSettingDialog *headDialog() const;
    RecordingStartDialog *recordingPrompt() const;
    RecordSettingDialog *recordSettingDialog() const;
    bool recordingEnabled() const { return m_recordEnabled; }
    int solutionsKind() const { return m_solutionsKind; }
    QString batteryIconName() const { return m_batteryIconName; }

signals:
    void startConnect();
    // The earbuds' game mode changed (emitted by the device page). The result carries
    // nothing here: the one receiver, the earbud settings dialog, returns none.
    bool setGameswitch(bool open);
    // A view switch another screen asked for (the dongle settings' firmware upgrade).
    void switchView(QString name, QString parentname);

private:
    QWidget *buildDongleCard();
    QWidget *buildEarbudCard();
    QWidget *buildRecordingCard();
    PairManageDialog *pairManageDialog();
    headSettingDialog *earbudDialog();
    RecordingStartDialog *prompt();
    void onDongleCardClicked();
    void onSolutions();
    void onViewWidth(int width);
    void onCallCard();
    void startRecordWithToast(int type);
    void showCallPrompt();
    void applyCardLooks(bool enable, bool secondGeneration);
    void setWarning(inputDeviceviewCard *card, bool warning);
    void showEarbudControls(bool connect, bool solutions, bool battery, bool denoise);

    QPushButton *m_badge = nullptr;
    inputDeviceviewCard *m_inputCard = nullptr;
    inputDeviceviewCard *m_outputCard = nullptr;
    recordCard *m_callCard = nullptr;
    recordCard *m_captionCard = nullptr;
    recordCard *m_sceneCard = nullptr;
    HLabel *m_headPicture = nullptr;
    QLabel *m_headName = nullptr;
    HLabel *m_headArrow = nullptr;
    QLabel *m_batteryIcon = nullptr;
    QLabel *m_batteryPercent = nullptr;
    QLabel *m_percentSign = nullptr;
    QWidget *m_denoiseRow = nullptr;
    ClickWidget *m_dongleCard = nullptr;
    ClickWidget *m_earbudCard = nullptr;
    ClickWidget *m_recordingCard = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_solutions = nullptr;
    QPushButton *m_denoise[3] = {};
    LanguageScroll *m_strip = nullptr;
    // Kept and shown again; the setup dialog deletes itself on close. One that is gone is made anew.
    QPointer<PairManageDialog> m_pairDialog;
    QPointer<headSettingDialog> m_headDialog;
    QPointer<RecordingStartDialog> m_prompt;
    QPointer<RecordSettingDialog> m_recordSetting;
    VorxManager *m_manager = nullptr; // not owned
    bool m_recordEnabled = false;
    int m_solutionsKind = -1;
    bool m_noiseChangeRequested = false;
    QString m_batteryIconName;
};
