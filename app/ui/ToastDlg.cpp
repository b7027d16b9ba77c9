/*
 * Draws a message box that stays out of activation and focus. setMessage picks the container's
 * colour and sets the text; both it and a resize end in updateShape, because either can change the
 * container geometry that the window's mask follows.
 */
#include "ui/ToastDlg.h"

#include "platform/window/WindowSystem.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>

ToastDlg::ToastDlg(QWidget *parent) : QDialog(parent)
{
    // A tool-tip window: no window system activates one when it is shown, while some
    // (and the offscreen platform) activate any dialog window, whatever its attributes.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);

    auto *outer = new QHBoxLayout(this);
    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("container"));
    outer->addWidget(m_container);
    outer->addStretch();

    auto *inner = new QHBoxLayout(m_container);
    inner->setContentsMargins(24, 12, 24, 12);
    m_label = new QLabel(m_container);
    m_label->setObjectName(QStringLiteral("toastText"));
    // Markup in a message, such as "<b>", is shown literally.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setStyleSheet(QStringLiteral("color: #F4F4F4; background: rgba(0, 0, 0, 0);"));
    inner->addWidget(m_label);
    inner->addStretch();

    setAttribute(Qt::WA_QuitOnClose, false);
}

void ToastDlg::setMessage(int type, const QString &text)
{
    switch (type) {
    case 0:
        m_container->setStyleSheet(QStringLiteral("QWidget#container{background: #111111;border-radius: 8px;}"));
        break;
    case 1:
        m_container->setStyleSheet(
            QStringLiteral("QWidget#container{background: rgba(0, 162, 67, 0.88);border-radius: 8px;}"));
        break;
    default:
        m_container->setStyleSheet(
            QStringLiteral("QWidget#container{background: rgba(223, 59, 59, 0.88);border-radius: 8px;}"));
        break;
    }
    m_label->setText(text);
    updateShape();
}

void ToastDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    updateShape();
}

void ToastDlg::updateShape()
{
    if (WindowSystem::isTranslucencyAvailable()) {
        // Also drops a mask set earlier, while translucency was not available.
        clearMask();
        return;
    }
    // A new text only marks the layout as outdated. Activating it first gives the container its
    // new geometry; otherwise the mask would be cut to the previous message.
    if (QLayout *outer = layout())
        outer->activate();
    QPainterPath shape;
    // The radius of 8 repeats the border-radius in setMessage's style sheets, so change them
    // together.
    shape.addRoundedRect(QRectF(m_container->geometry()), 8, 8);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

QString ToastDlg::text() const
{
    return m_label->text();
}
