#pragma once

#include "ui/IScreenViews.h"

#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

class GuideErrSppDialog;
class HLabel;
class QMovie;
class QStackedWidget;
class VorxManager;
class VorxModel;
class connectDeviceview;
class inputDeviceView;
class outputDeviceView;

// The device page (DEVICE), the first screen after sign-in: a loading overlay for its first
// seconds, then the no-dongle, earbud-search or dongle page beside a picture of the dongle,
// all following the dongle's and the earbuds' models. A recording start switches the main
// window to the recording screen or the caption window. GUI thread only.
class DeviceView : public QWidget, public IDeviceView
{
    Q_OBJECT
public:
    static constexpr int LoadingMs = 3000;
    static constexpr int AnnouncementDelayMs = 3000;

    explicit DeviceView(QWidget *parent = nullptr);
    ~DeviceView() override;

    void load() override;

    // Places and fills the dongle picture: 1 no dongle, 2 searching, 3 dongle alone,
    // 4 earbuds connected, 5 microphone muted.
    void updateBackGround(int type);
    void refreshMute();
    void updatePlugout();
    void updateVorx2Opened();
    void updateSppConnected();
    void updateSppConnFail();
    void updateSppNetErr();
    void updateSppNoStock();
    void updateSppOther();

    // Tests shorten both delays; the loading delay only before it fired.
    void setLoadingInterval(int ms) { m_loadingTimer.setInterval(ms); }
    int loadingInterval() const { return m_loadingTimer.interval(); }
    // The loading delay of pages made from now on (LoadingMs unless a test changed it), for
    // tests that reach the page only after the program made it.
    static int defaultLoadingInterval();
    static void setDefaultLoadingInterval(int ms);
    void setAnnouncementInterval(int ms) { m_announcementMs = ms; }

    // The parts, for tests.
    int backGroundType() const { return m_bckGroundType; }
    QWidget *loadingOverlay() const { return m_loading; }
    HLabel *loadingLabel() const { return m_loadingLabel; }
    QMovie *loadingAnimation() const { return m_loadingMovie; }
    QWidget *root() const { return m_root; }
    QStackedWidget *stack() const { return m_stack; }
    outputDeviceView *noDonglePage() const { return m_output; }
    connectDeviceview *searchPage() const { return m_connect; }
    inputDeviceView *donglePage() const { return m_input; }
    HLabel *deviceImage() const { return m_deviceImage; }
    HLabel *deviceBackground() const { return m_deviceBackground; }
    QMovie *connectAnimation() const { return m_connectMovie; }
    // The picture the dongle image last loaded from a file; empty while the animation plays.
    QString deviceImageName() const { return m_deviceImageName; }
    // The connection-error dialogs shown so far (each a new one).
    QList<GuideErrSppDialog *> sppErrorDialogs() const;

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;

public slots:
    void onInputDevice(bool state);
    void onOutputDevice(bool state);
    void onGuideviewInToDeviceView();
    void onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    void onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onLoadingDone();
    void setDeviceImage(const QString &file);
    void showDonglePage();
    void firstUseGuide();
    void onHardwareVersion();
    void onRecordStatus(int oldValue, int newValue);

    VorxManager *m_manager = nullptr; // not owned
    VorxModel *m_model = nullptr;     // not owned
    bool m_vorxMuted = false;
    bool m_headsetMuted = false;
    bool m_connectCancelled = false;
    int m_bckGroundType = -1;
    bool m_loaded = false;
    QWidget *m_loading = nullptr;
    HLabel *m_loadingLabel = nullptr;
    QMovie *m_loadingMovie = nullptr;
    QWidget *m_root = nullptr;
    QStackedWidget *m_stack = nullptr;
    outputDeviceView *m_output = nullptr;
    connectDeviceview *m_connect = nullptr;
    inputDeviceView *m_input = nullptr;
    QWidget *m_rightArea = nullptr;
    HLabel *m_deviceImage = nullptr;
    HLabel *m_deviceBackground = nullptr;
    QMovie *m_connectMovie = nullptr;
    QString m_deviceImageName;
    QTimer m_loadingTimer;
    int m_announcementMs = AnnouncementDelayMs;
};
