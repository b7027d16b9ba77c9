/*
 * Builds the parts shared by pop-ups: styled labels, styled push buttons and a ready-laid
 * confirmation panel. The two button makers put a text and one of the style strings on a new
 * widget. The panel maker lays out title, message, gap and button row in root, then hands their
 * pointers to a fitting object, which squeezes gap and title when the message is tall. That object
 * lives as a child of root and measures root's height at once, so root needs its final size before
 * the panel is filled.
 */
#include "ui/material/PopupButtonStyles.h"

#include "ui/ClickLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Fits a confirmation panel's message in its fixed panel: a message longer than the panel
// leaves room for takes it from the gap above the buttons (down to 4 px), then from the
// title's height (down to its text's). Fits again when the message's font changes. A child
// of the panel.
class ConfirmPanelFit : public QObject
{
public:
    // Plain pointers, used without null checks: the widgets and the gap item have to stay alive as
    // long as root can still deliver a font change of the message. titleHeight and gapHeight keep
    // the heights asked for, not the ones shown after a squeeze.
    struct Parts
    {
        QWidget *root;
        QLabel *title;
        QLabel *message;
        QSpacerItem *gap; // owned by the panel's layout
        QWidget *cancel;
        QWidget *confirm;
        int titleHeight;
        int gapHeight;
    };

    // The first fit runs here, so root's layout must already be installed and filled.
    explicit ConfirmPanelFit(const Parts &parts) : QObject(parts.root), m_parts(parts)
    {
        m_parts.message->installEventFilter(this);
        fit();
    }

    // Only watches: the base call returns false, so the label still handles its own event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_parts.message && event->type() == QEvent::FontChange)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    // Each run starts from the heights asked for, so a smaller font gives back what a larger one
    // took. Example: root 200 high with 32 px buttons leaves rest = 200 - 48 - 8 - 32 = 112. With
    // title 32, gap 24 and message 90, over is 34: the gap gives 20 and stays at 4, and the title
    // can give the other 14 down to its text height. Anything still over after that stays over.
    void fit()
    {
        QLabel *title = m_parts.title;
        // Style sheet fonts are applied on polishing; measuring before it would use the wrong
        // font.
        title->ensurePolished();
        m_parts.message->ensurePolished();
        QLayout *column = m_parts.root->layout();
        const QMargins margins = column->contentsMargins();
        const int buttonsHeight = qMax(m_parts.cancel->sizeHint().height(), m_parts.confirm->sizeHint().height());
        const int rest = m_parts.root->height() - margins.top() - margins.bottom() - 8 - buttonsHeight;
        const int need = m_parts.message->heightForWidth(m_parts.root->width() - margins.left() - margins.right());
        int shownTitle = m_parts.titleHeight > 0 ? m_parts.titleHeight : title->sizeHint().height();
        int shownGap = m_parts.gapHeight;
        int over = shownTitle + need + shownGap - rest;
        if (over > 0) {
            // The inner qMax covers a gap asked for below 4: a gap of 2 gives nothing and stays 2.
            const int fromGap = qMin(over, qMax(0, shownGap - 4));
            shownGap -= fromGap;
            over -= fromGap;
            shownTitle -= qMin(over, qMax(0, shownTitle - title->fontMetrics().height()));
        }
        // A title without a height asked for is counted at its size hint and never fixed, so there
        // only the gap really gives way.
        if (m_parts.titleHeight > 0)
            title->setFixedHeight(shownTitle);
        // A changed spacer size takes effect only when the layout is invalidated, hence the call
        // that follows.
        m_parts.gap->changeSize(0, shownGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
        column->invalidate();
    }

    Parts m_parts;
};

} // namespace

const QString PopupButtonStyles::Grey = QStringLiteral(
    "ClickLabel{color: #111111;background: #F9F9F9;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
    "6px;border-style:outset;}ClickLabel:hover{color: #111111;background: #CCCCCC;border: 0.5px solid rgba(0, 0, 0, "
    "0.08);border-radius: 6px;border-style:outset;}");
const QString PopupButtonStyles::Blue = QStringLiteral(
    "ClickLabel{color: #F4F4F4;background: #086DE6;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
    "6px;border-style:outset;}ClickLabel:hover{color: #F4F4F4;background: #4F9AF6;border: 0.5px solid rgba(0, 0, 0, "
    "0.08);border-radius: 6px;border-style:outset;}");
const QString PopupButtonStyles::Red = QStringLiteral(
    "ClickLabel{color: #F4F4F4;background: #DF3B3B;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
    "6px;border-style:outset;}ClickLabel:hover{color: #F4F4F4;background: #F26D6D;border: 0.5px solid rgba(0, 0, 0, "
    "0.08);border-radius: 6px;border-style:outset;}");
const QString PopupButtonStyles::PlainPush = QStringLiteral(
    "QPushButton{padding: 7px 12px;background: rgba(0, 0, 0, 0);color:#111111;border: 0.5px solid rgba(0, 0, 0, "
    "0.12);border-radius: 6px;}QPushButton:hover{background: rgba(0, 0, 0, 0.08);border: 0.5px solid rgba(0, 0, "
    "0, 0.12);border-radius: 6px; }QPushButton:pressed{background: rgba(0, 0, 0, 0.08);border: 0.5px solid "
    "rgba(0, 0, 0, 0.12);border-radius: 6px; }");
// The pressed rule has to stay after the hover rule: a pressed button is normally hovered too, and
// between equally specific rules the later one wins. Here that brings the darker red back while
// the button is held.
const QString PopupButtonStyles::RedPush = QStringLiteral(
    "QPushButton{line-height: 18px;padding: 7px 12px;background: #DF3B3B;color:#EEEEEE;border: 0.5px solid "
    "rgba(0, 0, 0, 0.08);border-radius: 6px;}QPushButton:hover{background: #F26D6D;border: 0.5px solid rgba(0, "
    "0, 0, 0.08);border-radius: 6px; }QPushButton:pressed{background: #DF3B3B;border: 0.5px solid rgba(0, 0, 0, "
    "0.08);border-radius: 6px; }");

ClickLabel *PopupButtonStyles::label(const QString &text, const QString &style, QWidget *parent)
{
    auto *button = new ClickLabel(parent);
    button->setText(text);
    button->setAlignment(Qt::AlignCenter);
    // Style sheets match class selectors such as .t_13 against this property, so it is set before
    // the widget is first polished.
    button->setProperty("class", QStringLiteral("t_13"));
    button->setFixedHeight(32);
    button->setStyleSheet(style);
    return button;
}

QPushButton *PopupButtonStyles::push(const QString &text, const QString &objectName, const QString &style,
                                     QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setProperty("class", QStringLiteral("t_13"));
    button->setFlat(false);
    button->setEnabled(true);
    button->setStyleSheet(style);
    return button;
}

// Root must not have a layout yet, since a widget takes only one and the fit reads it back through
// root->layout(). Cancel and confirm become children of root when their row joins the column.
void PopupButtonStyles::confirmPanel(QWidget *root, const QString &title, int titleHeight, const QString &message,
                                     int gap, QWidget *cancel, QWidget *confirm)
{
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);
    auto *titleLabel = new QLabel(title, root);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setProperty("class", QStringLiteral("t_16_m"));
    titleLabel->setStyleSheet(QStringLiteral("color: #111111;"));
    if (titleHeight > 0)
        titleLabel->setFixedHeight(titleHeight);
    column->addWidget(titleLabel);
    column->addSpacing(8);
    auto *messageLabel = new QLabel(message, root);
    messageLabel->setObjectName(QStringLiteral("message"));
    messageLabel->setProperty("class", QStringLiteral("t_14"));
    messageLabel->setStyleSheet(QStringLiteral("color: #333333;"));
    messageLabel->setWordWrap(true);
    messageLabel->setMinimumHeight(20);
    // Clear of the close icon in the panel's top-right corner.
    messageLabel->setContentsMargins(0, 0, 32, 0);
    column->addWidget(messageLabel);
    // Made by hand rather than with addSpacing, which returns no pointer, because the fit resizes
    // this item later.
    auto *gapItem = new QSpacerItem(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addItem(gapItem);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addSpacing(16);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // Comes last, as the constructor measures everything above. Root owns the object and deletes
    // it.
    new ConfirmPanelFit({root, titleLabel, messageLabel, gapItem, cancel, confirm, titleHeight, gap});
}
