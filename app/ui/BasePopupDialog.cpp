/*
 * Builds a dimmed, full-window modal dialog in two stages. The constructor makes the lasting
 * frame: overlay w, panel root inside it, and the Escape action. Each showPop then applies the
 * style, lets the subclass fill root, places the close icon, fits the overlay to the top-level
 * window and shows the dialog. Escape, the close icon, an outside press, reject and a
 * window-system close lead to the virtual closePop, so an override changes these exits together.
 */
#include "ui/BasePopupDialog.h"

#include "core/log/LogLine.h"
#include "platform/window/WindowSystem.h"
#include "ui/HClickLabel.h"
#include "ui/OpaqueOverlay.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr int kCloseSize = 32;
// Measured from the panel's right edge to the icon's left edge, so it includes the icon's own 32
// pixels: 56 - 32 leaves 24 free, the same as the top gap.
constexpr int kCloseRight = 56;
constexpr int kCloseTop = 24;

} // namespace

BasePopupDialog::BasePopupDialog(QWidget *parent) : BasePopupDialog(true, parent) {}

BasePopupDialog::BasePopupDialog(bool closeOnOutsideClick, QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // No delete-on-close: only closePop deletes, so a close from outside cannot free a
    // pop-up that its owner still uses.
    setModal(true);
    setWindowIcon(QIcon(QStringLiteral(":/img/Resources/image/ic_title.ico")));
    // The dialog filters its own events. A press on w, a plain QWidget that ignores it, travels up
    // to the dialog and meets eventFilter there.
    if (closeOnOutsideClick)
        installEventFilter(this);

    w = new QWidget(this);
    w->setObjectName(QStringLiteral("w"));
    // The #w selector keeps the dimming off child widgets, which a bare declaration would also
    // reach.
    w->setStyleSheet(QStringLiteral("QWidget#w{background: rgba(0, 0, 0, 0.64);border-radius: 0px;}"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setAlignment(Qt::AlignBottom);
    outer->addWidget(w);

    root = new QWidget(w);
    root->setObjectName(QStringLiteral("root"));
    root->setStyleSheet(QStringLiteral("QWidget#root{background: #F9F9F9;border-radius: 16px;}"));
    auto *inner = new QVBoxLayout(w);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->setAlignment(Qt::AlignCenter);
    inner->addWidget(root);

    auto *escape = new QAction(root);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    // With the application context Escape works whichever widget holds the focus.
    escape->setShortcutContext(Qt::ApplicationShortcut);
    escape->setVisible(true);
    root->addAction(escape);
    connect(escape, &QAction::triggered, this, &BasePopupDialog::closePop);
}

bool BasePopupDialog::hasCloseButton()
{
    return true;
}

void BasePopupDialog::closePop()
{
    // Hiding takes effect at once while deletion waits for the event loop, so the click handler,
    // filter or closeEvent that called this can still finish on a live object. An override must
    // not delete the object directly either.
    hide();
    deleteLater();
}

void BasePopupDialog::reject()
{
    // QDialog::reject is not called, so this method itself emits neither rejected() nor
    // finished().
    closePop();
}

void BasePopupDialog::closeEvent(QCloseEvent *event)
{
    // A pop-up that is already hidden skips closePop, so it is not ended twice.
    if (isVisible())
        closePop();
    // A pop-up whose closePop keeps it on screen stays open, as after its own close icon.
    event->setAccepted(!isVisible());
}

void BasePopupDialog::closeChildPops()
{
    const QList<BasePopupDialog *> found = findChildren<BasePopupDialog *>();
    // Pop-ups can be nested, and closing one may destroy another in the list; the QPointer then
    // reads null and the entry is skipped.
    QList<QPointer<BasePopupDialog>> pops(found.begin(), found.end());
    for (const QPointer<BasePopupDialog> &pop : pops) {
        if (pop && pop->isVisible())
            pop->closePop();
    }
}

void BasePopupDialog::setBackgroundStyleSheet(const QString &styleSheet)
{
    m_backgroundStyleSheet = styleSheet;
}

void BasePopupDialog::updateCloseButton()
{
    if (m_closeButton)
        m_closeButton->setGeometry(root->width() - kCloseRight, kCloseTop, kCloseSize, kCloseSize);
}

void BasePopupDialog::showPop()
{
    if (!m_backgroundStyleSheet.isEmpty())
        w->setStyleSheet(m_backgroundStyleSheet);
    getView();
    if (hasCloseButton()) {
        // One icon for the dialog's life, placed again at every show.
        if (!m_closeButton) {
            m_closeButton = new HClickLabel(root);
            m_closeButton->setObjectName(QStringLiteral("closePop"));
            m_closeButton->setFixedSize(kCloseSize, kCloseSize);
            m_closeButton->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_close_dialog.png")));
            m_closeButton->setStyleSheet(
                QStringLiteral("QLabel{background: rgba(0, 0, 0, 0);}QLabel:hover{background: rgba(0, 0, 0, "
                               "0.08);border-radius: 8px;}QLabel:pressed{background: rgba(0, 0, 0, 0);}"));
            m_closeButton->setToolTip(tr("Close"));
            connect(m_closeButton.data(), &HClickLabel::clicked, this, &BasePopupDialog::closePop);
        }
        updateCloseButton();
        m_closeButton->show();
        // Content that getView adds at a later show would otherwise lie above the existing icon.
        m_closeButton->raise();
    }
    root->adjustSize();
    QWidget *top = parentWidget();
    if (top) {
        while (top->parentWidget())
            top = top->parentWidget();
        // The overlay takes the outermost window's size and the dialog its on-screen origin, so
        // both coincide. Without a parent, size and position are left to Qt.
        w->setFixedSize(top->size());
        move(top->mapToGlobal(QPoint(0, 0)));
    }
    // Runs after the style and size of w are set, because the overlay derives its dimming from
    // that style sheet.
    paintOverlay(top);
    show();
    LOG_LINE(QString::fromLatin1(metaObject()->className()) + QStringLiteral(" showPop"));
}

void BasePopupDialog::paintOverlay(QWidget *covered)
{
    // Without a compositor a translucent window is drawn black: the overlay then paints the
    // covered window itself, dimmed, and is opaque.
    if (WindowSystem::isTranslucencyAvailable()) {
        // Removes an overlay left from an earlier show, which would dim the window a second time;
        // the QPointer turns null, and deleting null does nothing.
        delete m_opaqueOverlay;
        return;
    }
    if (!m_opaqueOverlay)
        m_opaqueOverlay = new OpaqueOverlay(w, OpaqueOverlay::dimOf(w->styleSheet()));
    m_opaqueOverlay->setCovered(covered);
}

bool BasePopupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // root->geometry() is in the coordinates of w, so the global position is mapped there
        // before the comparison.
        const QPoint inOverlay = w->mapFromGlobal(press->globalPos());
        if (!root->geometry().contains(inOverlay))
            closePop();
    }
    return QObject::eventFilter(watched, event);
}

void BasePopupDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit sg_confirmBase();
    // Calling QWidget instead of QDialog skips the dialog's own key handling, such as Enter
    // clicking a default button.
    QWidget::keyPressEvent(event);
}
