/*
 * Draws a small chip that switches between an idle caption and a selected tag with a close icon.
 * The helper functions choose the style sheet texts by a style number fixed at construction, and a
 * number other than 1 gets the dark look. setTranslation and clearTranslation change margins, text
 * style, icon and text together, so they must stay mirror images of each other. No separate flag
 * records the state: closeIconShown reads it back from the icon. Mouse input comes in through
 * eventFilter and leaves as signals.
 */
#include "ui/transClick.h"

#include "ui/HClickLabel.h"
#include "ui/HLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>

namespace {

// QLabel is itself a QFrame, so the #trans id keeps this background and border off the child
// labels. It must match the object name set in the constructor.
QString chipStyle(int style)
{
    if (style == 1)
        return QStringLiteral("QFrame#trans{background: rgba(221,221,221,1); border-radius: 8px; border: 2px solid "
                              "rgba(0,0,0,0.08);}");
    return QStringLiteral("QFrame#trans{background: transparent;}");
}

QString plainText(int style)
{
    if (style == 1)
        return QStringLiteral("QLabel{background: transparent; border: none; font-size: 13px; color: rgba(17,17,17,1);}");
    return QStringLiteral("QLabel{background: transparent; border: none; font-size: 12px; color: #999999;}");
}

QString tagText(int style)
{
    if (style == 1)
        return QStringLiteral("QLabel{background: rgba(255,255,255,0.24); border: 1px solid rgba(0,0,0,0.08); "
                              "font-size: 13px; color: rgba(0,0,0,0.64); padding: 4px 6px; border-radius: 4px;}");
    return QStringLiteral("QLabel{background: rgba(0,0,0,0.24); border: 1px solid rgba(255,255,255,0.08); "
                          "font-size: 12px; color: #999999; border-radius: 4px;}");
}

QString transClickCloseStyle(int style)
{
    if (style == 1)
        return QStringLiteral("QLabel#Closebtn{background: transparent; border-radius: 8px;}QLabel#Closebtn:hover{"
                              "background: rgba(187,187,187,1); border: 1px solid rgba(0,0,0,0.08);}");
    return QStringLiteral("QLabel#Closebtn{background: transparent; border-radius: 8px;}QLabel#Closebtn:hover{"
                          "background: rgba(255,255,255,0.08); border: 1px solid rgba(0,0,0,0.08);}");
}

} // namespace

transClick::transClick(QWidget *parent, int style) : QFrame(parent), m_style(style)
{
    setObjectName(QStringLiteral("trans"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(style == 1 ? 38 : 28);
    setStyleSheet(chipStyle(style));

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 0, 0, 0);
    m_layout->setSpacing(0);
    m_icon = new HLabel(this);
    m_icon->setObjectName(QStringLiteral("trans-ic"));
    m_icon->setFixedSize(16, 16);
    m_icon->setMargin(0);
    m_icon->setPixmap(QPixmap(style == 1 ? QStringLiteral(":/img/Resources/image/ic_recording_trans_n.png")
                                         : QStringLiteral(":/img/Resources/image/ic_recording_trans_white.png")));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("trans-text"));
    // Plain text keeps a caption containing markup characters from being rendered as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (style != 1)
        m_text->setFixedHeight(24);
    m_close = new HClickLabel(this);
    m_close->setObjectName(QStringLiteral("Closebtn"));
    m_close->setFixedSize(28, 28);
    m_close->pixmapSize = QSize(20, 20);
    m_close->setPixmaps(closePicture(), QString());
    m_close->setStyleSheet(transClickCloseStyle(style));
    m_close->hide();
    m_layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_layout->addSpacing(4);
    m_layout->addWidget(m_text);
    m_layout->addSpacing(2);
    m_layout->addWidget(m_close, 0, Qt::AlignVCenter);
    // Signal to signal: the chip does not reset itself here, so the selected look stays until
    // clearTranslation is called.
    connect(m_close, &HClickLabel::clicked, this, &transClick::translatedClosed);
    m_close->installEventFilter(this);
    installEventFilter(this);
    // Built with the style's margins; clearTranslation later gives the idle margins.
    m_layout->setContentsMargins(style == 1 ? QMargins(12, 4, 12, 4) : QMargins(0, 0, 0, 0));
    m_text->setText(tr("Real-time translation"));
    m_text->setStyleSheet(plainText(style));
}

void transClick::setTranslation(const QString &text)
{
    // The right margin drops from 12 to 8 because the close icon now stands there. The dark look
    // keeps 0 in both states and needs no change.
    if (m_style == 1)
        m_layout->setContentsMargins(12, 4, 8, 4);
    m_text->setStyleSheet(tagText(m_style));
    m_close->show();
    m_text->setText(text);
}

void transClick::clearTranslation()
{
    m_close->hide();
    m_layout->setContentsMargins(m_style == 1 ? QMargins(12, 8, 12, 8) : QMargins(0, 0, 0, 0));
    m_text->setText(tr("Real-time translation"));
    m_text->setStyleSheet(plainText(m_style));
}

// In the idle state this returns the translated caption, not an empty string; closeIconShown tells
// a chosen language from the caption.
QString transClick::text() const
{
    return m_text->text();
}

bool transClick::closeIconShown() const
{
    // isHidden reflects the explicit hide and show calls, so the answer is right even while the
    // chip's window is not on screen; isVisible would be false then.
    return !m_close->isHidden();
}

QString transClick::closePicture() const
{
    return m_style == 1 ? QStringLiteral(":/img/Resources/image/ic_SerchClose1.png")
                        : QStringLiteral(":/img/Resources/image/ic_suspendview_close_translate.png");
}

bool transClick::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_close) {
        if (event->type() == QEvent::Enter)
            m_close->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_SerchClose2.png")));
        else if (event->type() == QEvent::Leave)
            m_close->setPixmap(QPixmap(closePicture()));
    } else if (watched == this && event->type() == QEvent::MouseButtonPress) {
        // Any mouse button counts, and on the press, not the release. The second press of a double
        // click arrives as MouseButtonDblClick, so a double click emits this once.
        emit clicked();
    }
    return QFrame::eventFilter(watched, event);
}
