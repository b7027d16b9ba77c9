/*
 * Shows a row of language labels in a scroll area without scroll bars, with an optional fade at
 * the right edge. The style number given at construction picks heights, colours and icon, and
 * styles 1 and 2 also make the widget clickable. addLabel rebuilds the row and announces its width
 * through viewWidth. The fade belongs to the viewport rather than the content, so it stays put
 * while the labels scroll.
 */
#include "ui/LanguageScroll.h"

#include "ui/HLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Styles 0 and 1 share dark text on a light ground, 2 is the reverse; another style gets an empty
// sheet.
QString languageScrollLabelStyle(int style)
{
    if (style == 0 || style == 1)
        return QStringLiteral("QLabel{background: rgba(255,255,255,0.24); border: 1px solid rgba(0,0,0,0.08); "
                              "border-radius: 4px; color: rgba(0,0,0,0.64); font-size: 13px;}");
    if (style == 2)
        return QStringLiteral("QLabel{background: rgba(0,0,0,0.24); border: 1px solid rgba(255,255,255,0.08); "
                              "border-radius: 4px; color: rgba(255,255,255,0.64); font-size: 12px;}");
    return QString();
}

} // namespace

LanguageScroll::OverlayWidget::OverlayWidget(QWidget *parent, int style) : QWidget(parent), overlayStyle(style) {}

void LanguageScroll::OverlayWidget::paintEvent(QPaintEvent *)
{
    // Both gradient stops use one grey and differ only in alpha, so labels dissolve into a plain
    // colour; 221 is also the grey eventFilter sets for style 1 on leave.
    const int grey = overlayStyle == 0 ? 249 : overlayStyle == 1 ? 221 : 36;
    const qreal radius = overlayStyle == 2 ? 4 : 9;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fade(0, 0, width(), 0);
    fade.setColorAt(0.0, QColor(grey, grey, grey, 0));
    fade.setColorAt(1.0, QColor(grey, grey, grey, 255));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, fade);
}

LanguageScroll::LanguageScroll(QWidget *parent, int style) : QScrollArea(parent), m_style(style)
{
    setObjectName(QStringLiteral("languageScroll"));
    setCursor(Qt::PointingHandCursor);
    if (style == 1)
        setFixedHeight(38);
    else if (style == 2)
        setFixedHeight(28);
    else
        setMaximumHeight(38);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("languageScrollContent"));
    m_content->setStyleSheet(QStringLiteral("QWidget#languageScrollContent{background: transparent;}"));
    auto *outer = new QHBoxLayout(m_content);
    outer->setContentsMargins(12, 4, 8, 4);
    outer->setSpacing(8);
    // The leading stretch takes up spare width, which keeps icon and labels at the right.
    outer->addStretch();
    if (style == 1 || style == 2) {
        m_icon = new HLabel(m_content);
        m_icon->setObjectName(QStringLiteral("asr-ic"));
        m_icon->setFixedSize(16, 16);
        m_icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_icon->setMargin(0);
        m_icon->setPixmap(QPixmap(style == 1 ? QStringLiteral(":/img/Resources/image/ic_recording_asr_n.png")
                                             : QStringLiteral(":/img/Resources/image/ic_recording_asr_white.png")));
        outer->addWidget(m_icon);
        if (style == 2)
            outer->setContentsMargins(10, 0, 0, 0);
        // Watching itself lets eventFilter see enter, leave and press before the normal handlers;
        // style 0 skips this and so emits no clicked.
        installEventFilter(this);
    }
    m_labels = new QHBoxLayout;
    m_labels->setContentsMargins(0, 0, 0, 0);
    m_labels->setSpacing(4);
    outer->addLayout(m_labels);

    setStyleSheet(QStringLiteral("QScrollArea#languageScroll{background: transparent; border: none;}"));
    viewport()->setAutoFillBackground(false);
    viewport()->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWidget(m_content);

    // Created after the content and raised, the overlay stacks above it, while mouse events pass
    // through to what lies beneath.
    m_overlay = new OverlayWidget(viewport(), style);
    m_overlay->setObjectName(QStringLiteral("languageOverlay"));
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay->setAttribute(Qt::WA_NoSystemBackground);
    m_overlay->setAttribute(Qt::WA_TranslucentBackground);
    m_overlay->raise();
    m_overlay->hide();
}

QList<QWidget *> LanguageScroll::labels() const
{
    QList<QWidget *> result;
    for (int i = 0; i < m_labels->count(); ++i)
        if (QWidget *widget = m_labels->itemAt(i)->widget())
            result << widget;
    return result;
}

void LanguageScroll::addLabel(const QStringList &languages)
{
    // takeAt hands over the layout item but leaves the widget with its parent, so both are deleted
    // here; null ends the loop.
    while (QLayoutItem *item = m_labels->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // An empty list just clears the row: viewWidth is not emitted and m_lastWidth keeps its value.
    if (languages.isEmpty())
        return;
    auto makeLabel = [this](const QString &text) {
        auto *label = new QLabel(text, m_content);
        label->setObjectName(QStringLiteral("languageLabel"));
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(6, 4, 6, 4);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        label->setStyleSheet(languageScrollLabelStyle(m_style));
        // Applies the style sheet now, so that the sizeHint read below already reflects its font
        // size.
        label->ensurePolished();
        return label;
    };
    if (languages.size() == 1) {
        QLabel *label = makeLabel(languages.first());
        m_lastWidth = label->sizeHint().width() + 42;
        emit viewWidth(m_lastWidth);
        m_labels->addWidget(label);
        return;
    }
    for (const QString &text : languages) {
        QLabel *label = makeLabel(text);
        label->setFixedHeight(26);
        m_labels->addWidget(label);
    }
    // Hints of 60 and 70 give 130 + 44 = 174; a third of 50 gives 180 + 48 = 228, the extra 4
    // matching one more gap.
    int width = 0;
    for (QWidget *label : labels())
        width += label->sizeHint().width();
    if (languages.size() == 2)
        width += 44;
    else if (languages.size() == 3)
        width += 48;
    m_lastWidth = width;
    emit viewWidth(width);
}

void LanguageScroll::setOverlayVisible(bool visible)
{
    m_overlay->setVisible(visible);
    if (visible)
        m_overlay->raise();
}

bool LanguageScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        // Setting this sheet replaces the constructor's as a whole, so border and radius are given
        // along with the colour.
        const QString frame = QStringLiteral("QScrollArea#languageScroll{background: %1; border-radius: 8px; border: 1px "
                                             "solid rgba(0,0,0,0.08);}");
        switch (event->type()) {
        case QEvent::Enter:
            if (m_style == 1)
                setStyleSheet(frame.arg(QStringLiteral("rgb(187,187,187)")));
            break;
        case QEvent::Leave:
            if (m_style == 1)
                setStyleSheet(frame.arg(QStringLiteral("rgb(221,221,221)")));
            break;
        // A press of any mouse button counts, without waiting for the release.
        case QEvent::MouseButtonPress:
            emit clicked();
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void LanguageScroll::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const QWidget *port = viewport();
    // Keeps the fade on the right edge: a viewport 300 wide puts it at 250, one 30 wide at -20.
    m_overlay->setGeometry(port->width() - 50, 0, 50, port->height());
}
