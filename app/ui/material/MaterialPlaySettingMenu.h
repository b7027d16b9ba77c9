#pragma once

#include <QList>
#include <QMenu>

class HClickLabel;
class QCheckBox;
class QLabel;

// The player's settings panel: seven playback speeds and the smart playback switch, both
// stored at once. A frameless top-level window that hides itself when another window
// becomes active; a chosen speed keeps it open. GUI thread only.
class MaterialPlaySettingMenu : public QMenu
{
    Q_OBJECT
public:
    explicit MaterialPlaySettingMenu(QWidget *parent = nullptr);

    // Marks the stored speed (numeric equality; anything else marks "Normal").
    void updateSpeed();

    static const QStringList SpeedValues;
    static constexpr int NormalIndex = 3;

signals:
    void sg_playSpeed();
    // Declared for the player; the switch only stores its setting.
    void sg_aiPlay();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseSpeed(int index);
    void onSmartPlayback(bool checked);

    QList<HClickLabel *> m_dots;
    QList<QLabel *> m_captions;
    QCheckBox *m_smart = nullptr;
};
