#pragma once

#include "ui/BasePopupDialog.h"

#include <QSize>
#include <QString>

// Steps to route the PC's sound through the dongle, with an illustration. Built on the
// first show; closing only hides it, so its card shows it again and again.
class DeviceSoundHelpDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    void getView() override;
    int buildCount() const { return m_buildCount; }

public slots:
    void closePop() override;

protected:
    DeviceSoundHelpDialog(QWidget *parent, const QString &title, const QSize &content, const QString &picture,
                          const QSize &pictureSize);

private:
    QString m_title;
    QSize m_content;
    QString m_picture;
    QSize m_pictureSize;
    bool m_built = false;
    int m_buildCount = 0;
};
