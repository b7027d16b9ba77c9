/*
 * Builds a frame with two captions and a close button, then lets the kind decide which parts show
 * and which events count. Every look of the frame passes through applyLook, which remembers border
 * and caption colours so that hovering can swap the background alone. setNormal and btnVarityState
 * set the state that filterOwnEvent later reads to choose the hover and leave looks. Presses go
 * out as signals carrying the chip's own language entry, and the chip does not change its state by
 * itself.
 */
#include "ui/BaseSearchlanguagebtn.h"

#include "core/log/LogLine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *const kSearchBtnLightBackground = "rgba(0,0,0,0.08)";
const char *const kSearchBtnHoverBackground = "rgba(204,204,204,1)";
const char *const kSearchBtnPaleBackground = "rgba(249,249,249,1)";
const char *const kSearchBtnThinBorder = "1px solid rgba(0,0,0,0.08)";
const char *const kSearchBtnClose = ":/img/Resources/image/ic_SerchClose1.png";
const char *const kSearchBtnCloseHover = ":/img/Resources/image/ic_SerchClose2.png";

} // namespace

BaseSearchlanguagebtn::BaseSearchlanguagebtn(const MoreLanguageInfo &entry, int kind, QWidget *parent)
    : QFrame(parent), m_kind(kind), m_info(entry)
{
    // The object names set here and on the labels are the selectors in applyLook; renaming one
    // without the other drops its style.
    setObjectName(QStringLiteral("languageChip"));
    m_layout = new QHBoxLayout(this);
    // The right margin of 4 suits the close button; kinds that hide the button widen it to 12 to
    // match the left side.
    m_layout->setContentsMargins(12, 6, 4, 6);
    m_layout->setSpacing(4);

    auto *captions = new QWidget(this);
    captions->setObjectName(QStringLiteral("chipCaptions"));
    captions->setStyleSheet(QStringLiteral("QWidget#chipCaptions{background: transparent;}"));
    auto *column = new QVBoxLayout(captions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_name = new QLabel(entry.name, captions);
    m_name->setObjectName(QStringLiteral("chipName"));
    // Plain text shows any markup characters in the entry literally, until setNameText switches
    // the label to rich text.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_local = new QLabel(entry.local, captions);
    m_local->setObjectName(QStringLiteral("chipLocal"));
    m_local->setTextFormat(Qt::PlainText);
    m_local->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *localRow = new QHBoxLayout;
    localRow->setContentsMargins(0, 0, 0, 0);
    localRow->addWidget(m_local);
    localRow->addStretch();
    column->addWidget(m_name);
    column->addLayout(localRow);
    // The stretch of 1 gives spare width to the captions and pushes the close button to the right
    // edge.
    m_layout->addWidget(captions, 1);

    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("chipClose"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFixedSize(24, 24);
    m_close->setIcon(QIcon(QString::fromLatin1(kSearchBtnClose)));
    m_close->setIconSize(QSize(16, 16));
    m_close->setStyleSheet(QStringLiteral("QPushButton{border: none; background: transparent;}"));
    m_layout->addWidget(m_close);
    // Installed for every kind, but eventFilter acts on the button only for kind 2, the one kind
    // that leaves it visible.
    m_close->installEventFilter(this);
    // The default for all kinds; only the last branch of the switch turns it off. For kind 2
    // isReacting() therefore stays true, although its frame events are not handled.
    setReacting(true);

    switch (kind) {
    case 0:
        m_close->hide();
        m_layout->setContentsMargins(12, 6, 12, 6);
        applyLight();
        break;
    case 1:
        m_close->hide();
        m_local->hide();
        m_layout->setContentsMargins(12, 6, 12, 6);
        applyLight();
        break;
    case 2:
        applyDark(QStringLiteral("1px solid rgb(187,187,187)"));
        break;
    // Catches kind 3 and any other value: a transparent, borderless chip that leaves the pointer
    // to its surroundings.
    default:
        m_close->hide();
        m_layout->setContentsMargins(12, 6, 12, 6);
        setReacting(false);
        applyLook(QStringLiteral("transparent"), QStringLiteral("none"), QStringLiteral("rgba(0,0,0,0.8)"),
                  QStringLiteral("rgba(0,0,0,0.48)"));
        break;
    }
}

void BaseSearchlanguagebtn::applyLook(const QString &background, const QString &border, const QString &nameColour,
                                      const QString &localColour)
{
    // The background is left out on purpose of this memory, since hovering replaces it. The
    // filters pass these same members back by reference, and assigning a QString to itself leaves
    // it unchanged.
    m_border = border;
    m_nameColour = nameColour;
    m_localColour = localColour;
    // The four-argument arg() fills all places in one pass, so a value is never searched for
    // further place markers.
    setStyleSheet(QStringLiteral("QFrame#languageChip{background: %1; border: %2; border-radius: 8px;}"
                                 "QLabel#chipName{background: transparent; border: none; color: %3; font-size: 15px;}"
                                 "QLabel#chipLocal{background: transparent; border: none; color: %4; font-size: 12px;}")
                      .arg(background, border, nameColour, localColour));
}

void BaseSearchlanguagebtn::applyLight()
{
    applyLook(QLatin1String(kSearchBtnLightBackground), QLatin1String(kSearchBtnThinBorder),
              QStringLiteral("rgba(0,0,0,0.8)"), QStringLiteral("rgba(0,0,0,0.48)"));
}

void BaseSearchlanguagebtn::applyDark(const QString &border)
{
    applyLook(QStringLiteral("rgba(17,17,17,1)"), border, QStringLiteral("rgba(255,255,255,0.8)"),
              QStringLiteral("rgba(255,255,255,0.48)"));
}

void BaseSearchlanguagebtn::setReacting(bool reacting)
{
    // Installing twice would filter twice; removing first keeps one filter.
    removeEventFilter(this);
    if (reacting)
        installEventFilter(this);
    m_reacting = reacting;
}

void BaseSearchlanguagebtn::setNormal(bool normal)
{
    if (normal) {
        m_state = 0;
        // Puts back the filter that setCurrent removed; without this a chip once in use would stay
        // deaf to the pointer.
        setReacting(true);
        applyLight();
    } else {
        // The filter stays as it was: state 1 only stops hover changes, and a press on a selected
        // chip is still reported, so its owner can deselect it.
        m_state = 1;
        applyDark(QLatin1String(kSearchBtnThinBorder));
    }
}

void BaseSearchlanguagebtn::btnVarityState()
{
    // Hover and presses keep working in this state; state 2 makes Leave return to the pale
    // background instead of the light one.
    m_state = 2;
    applyLook(QLatin1String(kSearchBtnPaleBackground), QLatin1String(kSearchBtnThinBorder),
              QStringLiteral("rgba(0,0,0,0.24)"), QStringLiteral("rgba(0,0,0,0.12)"));
    LOG_LINE(QStringLiteral("OKOKOK %1").arg(m_state));
}

void BaseSearchlanguagebtn::setCurrent()
{
    // Since m_state is untouched, state() still tells what the chip was before it came into use.
    setReacting(false);
    applyDark(QStringLiteral("1px solid rgb(187,187,187)"));
}

void BaseSearchlanguagebtn::setNameText(const QString &html)
{
    // The format stays rich text from here on, while m_info keeps the entry's original name.
    m_name->setTextFormat(Qt::RichText);
    m_name->setText(html);
}

void BaseSearchlanguagebtn::setLocalText(const QString &html)
{
    m_local->setTextFormat(Qt::RichText);
    m_local->setText(html);
}

void BaseSearchlanguagebtn::setCaptionColours(bool dimmed)
{
    // Both variants are transparent and borderless like kind 3; the state and the pointer reaction
    // do not change.
    if (dimmed)
        applyLook(QStringLiteral("transparent"), QStringLiteral("none"), QStringLiteral("rgba(0,0,0,0.24)"),
                  QStringLiteral("rgba(0,0,0,0.12)"));
    else
        applyLook(QStringLiteral("transparent"), QStringLiteral("none"), QStringLiteral("rgba(0,0,0,0.8)"),
                  QStringLiteral("rgba(0,0,0,0.48)"));
}

bool BaseSearchlanguagebtn::eventFilter(QObject *watched, QEvent *event)
{
    // Two objects share this filter, so the watched object and the kind together choose the
    // handler; other combinations go to the base class.
    if (watched == m_close && m_kind == 2)
        return filterCloseEvent(event);
    if (watched == this && (m_kind == 0 || m_kind == 1))
        return filterOwnEvent(event);
    return QFrame::eventFilter(watched, event);
}

bool BaseSearchlanguagebtn::filterOwnEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        // A selected chip keeps its dark look under the pointer.
        if (m_state == 1)
            return false;
        applyLook(QLatin1String(kSearchBtnHoverBackground), m_border, m_nameColour, m_localColour);
        return true;
    case QEvent::Leave:
        // The background to restore follows the current state, not the one at Enter. If a press on
        // a hovered chip leads to setNormal(false), the later Leave finds state 1 and keeps the
        // dark look.
        if (m_state == 0) {
            applyLook(QLatin1String(kSearchBtnLightBackground), m_border, m_nameColour, m_localColour);
            return true;
        }
        if (m_state == 2)
            applyLook(QLatin1String(kSearchBtnPaleBackground), m_border, m_nameColour, m_localColour);
        return false;
    case QEvent::MouseButtonPress:
        // Any mouse button counts. The frame still receives this press after the emit, so a
        // directly connected receiver must use deleteLater() to drop the chip.
        emit sendbtninfo(m_info);
        return false;
    default:
        return false;
    }
}

bool BaseSearchlanguagebtn::filterCloseEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        m_close->setStyleSheet(
            QStringLiteral("QPushButton{border: none; background: rgba(255,255,255,0.08); border-radius: 8px;}"));
        m_close->setIcon(QIcon(QString::fromLatin1(kSearchBtnCloseHover)));
        return true;
    case QEvent::Leave:
        m_close->setStyleSheet(QStringLiteral("QPushButton{border: none; background: transparent;}"));
        m_close->setIcon(QIcon(QString::fromLatin1(kSearchBtnClose)));
        return true;
    case QEvent::MouseButtonPress:
        // The button goes on to handle the press itself, so the chip must outlive this emit as
        // well.
        emit removebtn(m_info);
        return false;
    default:
        return false;
    }
}
