/*
 * Builds one selectable language row and reports presses on it. The captions live in the chip,
 * while the entry sent with the signal is the separate m_BtnInfo. The row filters its own events,
 * which is where hover styling and the signals come from.
 */
#include "ui/BaseAllLanguageBtn.h"

#include "ui/BaseSearchlanguagebtn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

BaseAllLanguageBtn::BaseAllLanguageBtn(const QString &name, const QString &local, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("languageRow"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 8, 0);
    m_layout->setSpacing(0);
    // This entry only feeds the chip's captions. m_BtnInfo stays at its default until setInfo is
    // called, so call that before the row can be pressed.
    MoreLanguageInfo shown;
    shown.name = name;
    shown.local = local;
    m_chip = new BaseSearchlanguagebtn(shown, 3, this);
    m_layout->addWidget(m_chip);
    m_spacer = new QSpacerItem(16, 16, QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_layout->addItem(m_spacer);
    m_check = new QLabel(this);
    m_check->setObjectName(QStringLiteral("rowCheck"));
    m_check->setFixedSize(16, 16);
    m_check->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_check.png"))
                           .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_check->hide();
    m_layout->addWidget(m_check);
    setStyleSheet(QStringLiteral("QFrame#languageRow{background: transparent; border-radius: 8px;}"));
    installEventFilter(this);
}

void BaseAllLanguageBtn::setChecked(bool checked)
{
    m_check->setVisible(checked);
    // Spacer and icon swap the same 16 px: 16 + 0 when unchecked, 0 + 16 when checked.
    if (checked)
        m_spacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    else
        m_spacer->changeSize(16, 16, QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A changed spacer takes effect only once the layout is invalidated; activate then applies it
    // at once.
    m_layout->invalidate();
    m_layout->activate();
}

bool BaseAllLanguageBtn::isChecked() const
{
    // isVisible would be false for a checked row whose window is not shown yet; isHidden reflects
    // only the icon's own state.
    return !m_check->isHidden();
}

void BaseAllLanguageBtn::setIncompatible(bool incompatible)
{
    m_incompatible = incompatible;
    m_chip->setCaptionColours(incompatible);
}

void BaseAllLanguageBtn::setNameText(const QString &html)
{
    m_chip->setNameText(html);
}

void BaseAllLanguageBtn::setLocalText(const QString &html)
{
    m_chip->setLocalText(html);
}

bool BaseAllLanguageBtn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        // The name stays "singleview" after the first hover, which is why the Leave branch builds
        // its selector from objectName() instead of a fixed name.
        setObjectName(QStringLiteral("singleview"));
        setStyleSheet(QStringLiteral("QFrame#singleview{background: rgba(0,0,0,0.12); border: none; border-radius: 8px;}"));
        // Returning true keeps the event from the frame's own handling.
        return true;
    case QEvent::Leave:
        setStyleSheet(QStringLiteral("QFrame#%1{background: transparent; border-radius: 8px;}").arg(objectName()));
        return true;
    case QEvent::MouseButtonPress:
        // The entry goes out first, so a receiver of btncheck can already rely on it.
        emit sendbtninfo(m_BtnInfo);
        emit btncheck();
        return false;
    default:
        return false;
    }
}
