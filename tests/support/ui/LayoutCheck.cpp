#include "support/ui/LayoutCheck.h"

#include "support/ui/LayoutExemptions.h"
#include "support/ui/UiTestEnvironment.h"
#include "support/ui/WidgetGrab.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>
#include <QtMath>
#include <QtTest>

namespace {

using LayoutExemptions::Rule;

// A line's height may round one pixel past its box; widths must fit exactly.
constexpr int kHeightSlack = 1;

QString named(const QWidget *widget)
{
    QString text = QStringLiteral("'%1' (%2)").arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
    if (widget->objectName().isEmpty()) {
        for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (!up->objectName().isEmpty()) {
                text += QStringLiteral(" in '%1' (%2)").arg(up->objectName(), QString::fromLatin1(up->metaObject()->className()));
                break;
            }
        }
    }
    return text;
}

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1 x %2 at (%3, %4)").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

bool fits(const QSize &need, const QSize &have)
{
    return need.width() <= have.width() && need.height() <= have.height() + kHeightSlack;
}

// A plain text laid out as a block (one line or wrapped): its size, and the room of its line
// boxes above the first line's glyphs and below the last line's, which may be cut without
// cutting a glyph (a font's line box is taller than its letters).
struct TextBlock
{
    QSize size;
    int above = 0;
    int below = 0;
};

TextBlock plainBlock(const QFontMetrics &metrics, const QString &text, const QSize &size)
{
    TextBlock block;
    block.size = size;
    const QRect ink = metrics.tightBoundingRect(text);
    if (ink.isEmpty())
        return block;
    block.above = qMax(0, metrics.ascent() + ink.top());
    block.below = qMax(0, metrics.descent() - 1 - ink.bottom());
    return block;
}

// Whether the block, placed in box at the alignment, shows its whole width and every glyph.
bool showsWhole(const TextBlock &block, const QRect &box, Qt::Alignment alignment)
{
    if (block.size.width() > box.width())
        return false;
    const Qt::Alignment vertical = (alignment & Qt::AlignVertical_Mask) | Qt::AlignLeft;
    const QRect placed = QStyle::alignedRect(Qt::LeftToRight, vertical, block.size, box);
    return placed.top() + block.above >= box.top() - kHeightSlack
           && placed.bottom() - block.below <= box.bottom() + kHeightSlack;
}

// What a block needs, as the failure says it: its width and the height of its glyphs.
QSize inkSize(const TextBlock &block)
{
    return QSize(block.size.width(), block.size.height() - block.above - block.below);
}

bool isRichText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText
           || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The rectangle a label lays its content out in, as QLabel does.
QRect labelBox(const QLabel *label)
{
    QRect box = label->contentsRect();
    const int margin = label->margin();
    box.adjust(margin, margin, -margin, -margin);
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (align & Qt::AlignLeft)
            box.setLeft(box.left() + indent);
        if (align & Qt::AlignRight)
            box.setRight(box.right() - indent);
        if (align & Qt::AlignTop)
            box.setTop(box.top() + indent);
        if (align & Qt::AlignBottom)
            box.setBottom(box.bottom() - indent);
    }
    return box;
}

QSize pictureSize(const QPixmap &picture)
{
    const qreal ratio = picture.devicePixelRatio();
    return QSize(qCeil(picture.width() / ratio), qCeil(picture.height() / ratio));
}

// A label's text as it reads: rich text without its markup.
QString shownText(const QLabel *label)
{
    if (!isRichText(label))
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The size a label's text takes when laid out in its box (one line, or wrapped to its width).
QSize labelTextSize(const QLabel *label, const QRect &box)
{
    if (isRichText(label)) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(label->font());
        document.setHtml(label->text());
        if (label->wordWrap())
            document.setTextWidth(box.width());
        return QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    }
    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    const int width = label->wordWrap() ? box.width() : 1 << 20;
    return label->fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), flags, label->text()).size();
}

// What a label draws (text or picture), in its parent's coordinates; its whole rectangle
// when it draws neither (a label may be a coloured box).
QRect labelInk(const QLabel *label)
{
    const QRect box = labelBox(label);
    const QPixmap picture = label->pixmap(Qt::ReturnByValue);
    QSize need;
    TextBlock block;
    if (!picture.isNull()) {
        need = label->hasScaledContents() ? box.size() : pictureSize(picture);
    } else if (!label->text().isEmpty()) {
        need = labelTextSize(label, box);
        block = plainBlock(label->fontMetrics(), shownText(label), need);
    } else {
        return label->geometry();
    }
    // A text's glyphs, not the empty top and bottom of its line boxes.
    const QRect placed = QStyle::alignedRect(label->layoutDirection(), label->alignment(), need, box)
                             .adjusted(0, block.above, 0, -block.below);
    return placed.intersected(label->rect()).translated(label->pos());
}

QList<const QWidget *> shownChildren(const QWidget *parent)
{
    QList<const QWidget *> shown;
    for (const QObject *object : parent->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        if (child && !child->isWindow() && !child->isHidden())
            shown << child;
    }
    return shown;
}

// A widget that only holds others: it draws no background of its own and is no control.
bool isHolder(const QWidget *widget)
{
    if (widget->autoFillBackground() || widget->testAttribute(Qt::WA_StyledBackground))
        return false;
    if (qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractScrollArea *>(widget))
        return false;
    if (const auto *frame = qobject_cast<const QFrame *>(widget); frame && frame->frameShape() != QFrame::NoFrame)
        return false;
    return !shownChildren(widget).isEmpty();
}

// What a widget draws, in its parent's coordinates, as rectangles: a label's text or
// picture, what the children of a mere holder draw (each on its own), else its whole rectangle.
QVector<QRect> inks(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return {labelInk(label)};
    if (!isHolder(widget))
        return {widget->geometry()};
    QVector<QRect> drawn;
    for (const QWidget *child : shownChildren(widget)) {
        if (LayoutExemptions::reason(child, Rule::Uncovered))
            continue;
        for (const QRect &part : inks(child)) {
            const QRect kept = part.intersected(widget->rect());
            if (!kept.isEmpty())
                drawn << kept.translated(widget->pos());
        }
    }
    return drawn;
}

// The first pair of drawn parts that overlap; empty rectangles when none do.
QPair<QRect, QRect> overlap(const QVector<QRect> &lower, const QVector<QRect> &upper)
{
    for (const QRect &a : lower) {
        for (const QRect &b : upper) {
            if (a.intersects(b))
                return {a, b};
        }
    }
    return {};
}

void checkLabel(const QLabel *label, QStringList &found)
{
    const QRect box = labelBox(label);
    const QPixmap picture = label->pixmap(Qt::ReturnByValue);
    if (!picture.isNull()) {
        if (label->hasScaledContents())
            return;
        const QSize need = pictureSize(picture);
        if (!fits(need, box.size()))
            found << QStringLiteral("%1: its picture needs %2, has %3").arg(named(label), sizeText(need), sizeText(box.size()));
        return;
    }
    if (label->text().isEmpty())
        return;
    const QSize need = labelTextSize(label, box);
    const TextBlock block = plainBlock(label->fontMetrics(), shownText(label), need);
    if (!showsWhole(block, box, label->alignment()))
        found << QStringLiteral("%1: text \"%2\" needs %3, has %4")
                     .arg(named(label), label->text(), sizeText(inkSize(block)), sizeText(box.size()));
}

QStyleOptionButton buttonOption(const QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.rect = button->rect();
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
    }
    return option;
}

void checkButton(const QAbstractButton *button, QStringList &found)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    const QSize line = button->fontMetrics().size(Qt::TextShowMnemonic, text);
    QSize need = line;
    Qt::Alignment alignment = Qt::AlignCenter;
    const bool hasIcon = !button->icon().isNull();
    const QSize icon = button->iconSize();
    QRect box = button->contentsRect();
    const QStyleOptionButton option = buttonOption(button);
    if (qobject_cast<const QPushButton *>(button)) {
        box = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (hasIcon)
            need = QSize(need.width() + icon.width() + 4, qMax(need.height(), icon.height()));
    } else if (qobject_cast<const QCheckBox *>(button)) {
        box = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (qobject_cast<const QRadioButton *>(button)) {
        box = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        switch (tool->toolButtonStyle()) {
        case Qt::ToolButtonIconOnly:
            return;
        case Qt::ToolButtonTextBesideIcon:
            if (hasIcon)
                need = QSize(need.width() + icon.width() + 4, qMax(need.height(), icon.height()));
            break;
        case Qt::ToolButtonTextUnderIcon:
            if (hasIcon)
                need = QSize(qMax(need.width(), icon.width()), need.height() + icon.height());
            break;
        default:
            break;
        }
    }
    // The text's glyphs may use the room of its line box only where the text is the tallest part.
    const TextBlock block = need.height() == line.height() ? plainBlock(button->fontMetrics(), text, need) : TextBlock{need};
    if (!showsWhole(block, box, alignment))
        found << QStringLiteral("%1: text \"%2\" needs %3, has %4")
                     .arg(named(button), text, sizeText(inkSize(block)), sizeText(box.size()));
}

void checkPlaceholder(const QLineEdit *edit, QStringList &found)
{
    if (!edit->text().isEmpty() || edit->placeholderText().isEmpty())
        return;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    QRect box = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    box = box.marginsRemoved(edit->textMargins());
    box.adjust(2, 0, -2, 0); // QLineEdit keeps 2 px either side of its text
    // Action icons and widgets laid over the field take their width from the text's.
    for (QObject *object : edit->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        if (!child || child->isWindow() || child->isHidden())
            continue;
        const QRect over = child->geometry();
        if (over.center().x() < edit->width() / 2)
            box.setLeft(qMax(box.left(), over.right() + 1));
        else
            box.setRight(qMin(box.right(), over.left() - 1));
    }
    const QFontMetrics metrics = edit->fontMetrics();
    const QSize need(metrics.horizontalAdvance(edit->placeholderText()), metrics.height());
    const TextBlock block = plainBlock(metrics, edit->placeholderText(), need);
    if (!showsWhole(block, box, Qt::AlignLeft | Qt::AlignVCenter))
        found << QStringLiteral("%1: placeholder \"%2\" needs %3, has %4")
                     .arg(named(edit), edit->placeholderText(), sizeText(inkSize(block)), sizeText(box.size()));
}

void checkText(const QWidget *widget, QStringList &found)
{
    if (LayoutExemptions::reason(widget, Rule::Fits))
        return;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        checkLabel(label, found);
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        checkButton(button, found);
    else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        checkPlaceholder(edit, found);
}

void walk(const QWidget *parent, QStringList &found)
{
    checkText(parent, found);
    const QList<const QWidget *> shown = shownChildren(parent);
    const QRect inside = parent->rect();
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget *child = shown.at(i);
        const QRect place = child->geometry();
        if (!inside.contains(place) && inside.intersects(place) && !LayoutExemptions::reason(child, Rule::Inside))
            found << QStringLiteral("%1 (%2) lies partly outside %3 (%4)")
                         .arg(named(child), rectText(place), named(parent), sizeText(parent->size()));
        if (LayoutExemptions::reason(child, Rule::Uncovered))
            continue;
        const QVector<QRect> lower = inks(child);
        for (int j = i + 1; j < shown.size(); ++j) {
            const QWidget *other = shown.at(j);
            if (LayoutExemptions::reason(other, Rule::Uncovered))
                continue;
            const QPair<QRect, QRect> parts = overlap(lower, inks(other));
            if (!parts.first.isEmpty())
                found << QStringLiteral("%1 (%2) lies under %3 (%4) in %5")
                             .arg(named(child), rectText(parts.first), named(other), rectText(parts.second), named(parent));
        }
    }
    for (const QWidget *child : shown)
        walk(child, found);
}

// A window that Qt sized to its content when it was shown (and that still has that size) is
// sized to its content at the program's fonts, as it would have been shown at them; its
// size is restored afterwards.
class ContentSizedWindow
{
public:
    explicit ContentSizedWindow(QWidget *root) : m_window(root->window()), m_size(m_window->size())
    {
        if (m_window->testAttribute(Qt::WA_Resized))
            return;
        m_window->adjustSize();
        m_sizedByContent = m_window->size() == m_size;
        restore();
    }

    void fit()
    {
        if (!m_sizedByContent)
            return;
        m_window->adjustSize();
        m_window->setAttribute(Qt::WA_Resized, false);
        LayoutCheck::settle();
    }

    void restore()
    {
        if (m_window->size() == m_size)
            return;
        m_window->resize(m_size);
        m_window->setAttribute(Qt::WA_Resized, false);
        LayoutCheck::settle();
    }

private:
    QWidget *m_window;
    QSize m_size;
    bool m_sizedByContent = false;
};

} // namespace

namespace LayoutCheck {

void settle()
{
    // A layout applied may ask for its parent's; a few rounds reach the top.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void useFont(QWidget *root, const QFont &font)
{
    const QFont before = QApplication::font();
    QApplication::setFont(font);
    // A widget's style-sheet font was resolved against the font of its time, and a font the
    // code set copies that time's family: each takes the new font as it would have at start.
    QList<QWidget *> tree = root->findChildren<QWidget *>();
    tree.prepend(root);
    for (QWidget *widget : qAsConst(tree)) {
        if (!widget->testAttribute(Qt::WA_SetFont)) {
            widget->setFont(QFont());
            // Without a style sheet of its own (or an ancestor's) the widget's font rules come
            // from the application's style sheet, which only a polish applies again.
            if (widget->style() == QApplication::style())
                widget->style()->polish(widget);
            continue;
        }
        QFont own = widget->font();
        if (own.family() == before.family() && own.families() == before.families()) {
            own.setFamily(font.family());
            own.setFamilies(font.families());
            widget->setFont(own);
        }
    }
    settle();
}

QStringList problems(QWidget *root)
{
    QStringList found;
    if (root)
        walk(root, found);
    return found;
}

void verify(QWidget *root, const QString &name)
{
    if (!root)
        return;
    QStringList found = problems(root);
    const QFont testFont = QApplication::font();
    ContentSizedWindow window(root);
    useFont(root, UiTestEnvironment::programFont());
    window.fit();
    const QImage atProgramFonts = root->grab().toImage();
    for (const QString &line : problems(root))
        found << QStringLiteral("at the program's fonts: ") + line;
    if (!name.isEmpty())
        WidgetGrab::save(atProgramFonts, name + QStringLiteral("-program-fonts"));
    useFont(root, testFont);
    window.restore();
    root->grab();
    if (found.isEmpty())
        return;
    const QString kept = WidgetGrab::save(root->grab().toImage(), name.isEmpty() ? QStringLiteral("layout") : name);
    const QString message = QStringLiteral("layout check of %1 (grab %2):\n    %3").arg(named(root), kept, found.join(QStringLiteral("\n    ")));
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

} // namespace LayoutCheck
