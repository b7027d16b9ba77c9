#pragma once

#include "ui/BasePopupDialog.h"

#include <QString>

class HClickLabel;
class HLabel;
class QWidget;

// The user guide: a welcome panel and four guide pages of pictures with previous and next
// arrows, pictures in the interface language's variant. Made anew by each opener.
class DeviceUseHelperDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    static constexpr int LastPage = 3;

    explicit DeviceUseHelperDialog(QWidget *parent = nullptr);

    void getView() override;
    // 0: the welcome panel; 2: the guide panel at page 0; any other value changes nothing.
    void showPanel(int type);
    void updatePanle(int page, int value);

    // The parts, for the opener and tests.
    int page() const { return m_page; }
    QString suffix() const { return m_suffix; }
    QWidget *welcomePanel() const { return m_welcome; }
    QWidget *guidePanel() const { return m_guide; }
    HLabel *background() const { return m_background; }
    HClickLabel *previousArrow() const { return m_previous; }
    HClickLabel *nextArrow() const { return m_next; }
    HLabel *pagePicture() const { return m_pagePicture; }
    HLabel *titlePicture() const { return m_titlePicture; }
    HLabel *descriptionPicture() const { return m_description; }
    QWidget *autoStartRow() const { return m_autoStartRow; }
    HClickLabel *autoStartButton() const { return m_autoStart; }
    HLabel *autoStartConfirmation() const { return m_autoStartTip; }
    // The names the last updatePanle chose.
    QString pagePictureName() const { return m_pageName; }
    QString titlePictureName() const { return m_titleName; }
    QString descriptionPictureName() const { return m_descriptionName; }

signals:
    void signalRecordAutoStart();

private:
    void onAutoStart();

    int m_page = 0;
    int m_value = 0;
    QString m_suffix;
    HLabel *m_background = nullptr;
    QWidget *m_welcome = nullptr;
    QWidget *m_guide = nullptr;
    HClickLabel *m_previous = nullptr;
    HClickLabel *m_next = nullptr;
    HLabel *m_pagePicture = nullptr;
    HLabel *m_titlePicture = nullptr;
    HLabel *m_description = nullptr;
    QWidget *m_autoStartRow = nullptr;
    HClickLabel *m_autoStart = nullptr;
    HLabel *m_autoStartTip = nullptr;
    HLabel *m_tip = nullptr;
    QString m_pageName;
    QString m_titleName;
    QString m_descriptionName;
};
