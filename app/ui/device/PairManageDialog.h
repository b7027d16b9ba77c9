#pragma once

#include "ui/BasePopupDialog.h"

#include <QByteArray>
#include <QPointer>
#include <QVariant>

class CertificationInformationDialog;
class HLabel;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class VorxManager;
class WheelListWidget;

// The dongle's settings: the button's short and long press, the devices bound to it, the
// indicator light, its serial and version with the certification marks, and a panel for
// newly announced firmware. Made once by the device page and shown again and again; every
// close, the window system's included, only hides it. Unplugging the dongle hides it with
// its confirmations. It changes nothing itself: commands go through the device controller,
// every value shown follows the models' reports. GUI thread only.
class PairManageDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit PairManageDialog(QWidget *parent = nullptr);
    ~PairManageDialog() override;

    void getView() override;

    // The firmware panel's notes: the remark split at the two characters backslash and n.
    static QStringList releaseNotes(const QString &remark);
    // The row picture kind of an earbud type by its key name; 0 when unknown.
    static int iconTypeOf(const QString &headsetType);

    // The parts, for the device page and tests.
    WheelListWidget *pairList() const { return m_pairList; }
    QWidget *emptyPlaceholder() const { return m_emptyPlaceholder; }
    QComboBox *shortPressSelector() const { return m_shortPress; }
    QLabel *shortPressFixedText() const { return m_shortPressFixed; }
    QCheckBox *lightBox() const { return m_lightBox; }
    QLabel *legendText(int row) const { return m_legendTexts[row]; }
    QString legendPicture(int row) const { return m_legendPictures[row]; }
    HLabel *scanningPicture() const { return m_legendIcons[3]; }
    QLabel *serialValue() const { return m_serial; }
    QLabel *versionValue() const { return m_version; }
    QWidget *firmwarePanel() const { return m_newFirmware; }
    QLabel *newVersionText() const { return m_newVersion; }
    QListWidget *notesList() const { return m_notes; }
    QPushButton *upgradeButton() const { return m_upgrade; }
    QPushButton *certificationButton() const { return m_certification; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void updateHeadsetType(bool hasour, QVariant ls);
    void updateLedSwitch(bool on);
    // The firmware upgrade page asked for, inside the main window; the device page passes
    // it on to its view switch.
    void sg_switchView(QString name, QString parentname);

public slots:
    void closePop() override;
    void onVorxBindDeviceList(QVariant ls);
    void onInquireShortPress(int type);
    void onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    void onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);
    void onUpdateHeadsetType(bool hasour, QVariant ls);
    void initWidget();

private:
    QWidget *buildOperation();
    QWidget *buildConnect();
    QWidget *buildLight();
    QWidget *buildInfo();
    void onShortPressChanged(int index);
    void onLedSwitch(bool on);
    void updateVersion();
    void queryTypes(const QStringList &macs);
    void onBindDeviceListReply(const QByteArray &data);
    void onBindDeviceListError(const QString &error);
    void openUpgradePrompt();
    void showDongleGeneration(bool secondGeneration);
    void removeRow(QObject *row);

    WheelListWidget *m_pairList = nullptr;
    QWidget *m_emptyPlaceholder = nullptr;
    QComboBox *m_shortPress = nullptr;
    QLabel *m_shortPressFixed = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_serial = nullptr;
    QListWidget *m_notes = nullptr;
    QPushButton *m_upgrade = nullptr;
    QPushButton *m_certification = nullptr;
    QCheckBox *m_lightBox = nullptr;
    HLabel *m_legendIcons[4] = {};
    QLabel *m_legendTexts[4] = {};
    QString m_legendPictures[4];
    QWidget *m_newFirmware = nullptr;
    QLabel *m_newVersion = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<CertificationInformationDialog> m_certificationDialog; // the last one, a child of the input view
    VorxManager *m_manager = nullptr; // not owned
};
