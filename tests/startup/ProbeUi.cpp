/*
 * Lets a test in another process look at and operate this program's widgets. follow() splits a
 * command into serial, verb, locator and argument; run() resolves the locator to visible widgets
 * through find() and either reads them or prepares an input action. The answer is written to a
 * file first, and the action runs afterwards from the event loop. setRoot() has to be called
 * before the first command, since answers and grabs are put under that folder.
 */
#include "startup/ProbeUi.h"

#include "startup/PresenterManager.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ProbeUi {

namespace {

// Shared by answer() and grab(); set through setRoot().
QString g_root;

// Puts the serial in front, so the reader can tell this answer from the one to an earlier command.
// When the file cannot be opened no answer appears, and the reader's wait runs out.
void answer(const QString &serial, const QString &text)
{
    const QString path = g_root + QStringLiteral("/ui-") + QString::number(QCoreApplication::applicationPid());
    QFile file(path + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write((serial + QLatin1Char(' ') + text).toUtf8());
    file.close();
    // QFile::rename does not replace an existing file, so the previous answer has to go first.
    // Between the two calls there is no file at all, which a polling reader must take as no answer
    // yet.
    QFile::remove(path);
    QFile::rename(path + QStringLiteral(".new"), path);
}

// QJsonDocument holds an array or object at its top, so the value is wrapped in an array and the
// brackets are cut off again: the text Hi becomes ["Hi"] and then "Hi", quotes kept. Compact
// output keeps the answer on one line.
QString jsonText(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Follows QLabel's own choice of format: under AutoText, markup such as <b>Hi</b> reads as "Hi",
// while text that does not look rich is returned untouched.
QString plainOf(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The text a user reads on the widget itself; a bare container reads as its visible
// children's texts joined by " | ".
QString shownText(const QWidget *widget)
{
    // The known kinds are tried before any children, so an editable combo box gives its current
    // text and not that of its inner line edit.
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return plainOf(label->text(), label->textFormat());
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *box = qobject_cast<const QComboBox *>(widget))
        return box->currentText();
    if (auto *slider = qobject_cast<const QAbstractSlider *>(widget))
        return QString::number(slider->value());
    QStringList parts;
    for (const QWidget *child : widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        const QString text = shownText(child);
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QStringLiteral(" | "));
}

// The text of the widget itself, for a text step: containers have none.
QString ownText(const QWidget *widget)
{
    // Were containers given their children's texts here, a step such as "~Save" would match the
    // button and also the containers around it, and a single-widget verb would fail.
    if (qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget))
        return shownText(widget);
    return QString();
}

// The first character picks the test: "=Save" wants the exact text, "~Save" a part of it,
// "@QLabel" that class or one derived from it, and anything else the object name. An empty step
// therefore matches widgets without a name.
bool matches(const QWidget *widget, const QString &step)
{
    if (step.startsWith(QLatin1Char('=')))
        return ownText(widget) == step.mid(1);
    if (step.startsWith(QLatin1Char('~')))
        return ownText(widget).contains(step.mid(1));
    if (step.startsWith(QLatin1Char('@')))
        return widget->inherits(step.mid(1).toLatin1().constData());
    return widget->objectName() == step;
}

// The visible widgets the locator names, in tree order, each once.
QList<QWidget *> find(const QString &locator)
{
    // Holds the result of the step before; each step replaces it with the matches found inside
    // those widgets, at any depth.
    QList<QWidget *> scope;
    const QStringList steps = locator.split(QLatin1Char('>'));
    for (int s = 0; s < steps.size(); ++s) {
        QString step = steps.at(s).trimmed();
        // "step[n]": the n-th widget of the step (from 0), in tree order.
        int nth = -1;
        // "row[2]" becomes step "row" with nth 2. The first group is greedy, so just the last
        // bracket pair is taken as the index.
        static const QRegularExpression indexed(QStringLiteral("^(.*)\\[(\\d+)\\]$"));
        const QRegularExpressionMatch index = indexed.match(step);
        if (index.hasMatch()) {
            step = index.captured(1);
            nth = index.captured(2).toInt();
        }
        QList<QWidget *> found;
        auto take = [&](QWidget *widget) {
            // The same widget can be reached twice, through nested outer widgets or as a dialog
            // that is both a top-level window and a child of another, hence the check for
            // duplicates.
            if (widget->isVisible() && matches(widget, step) && !found.contains(widget))
                found << widget;
        };
        // The first step tests the windows themselves too; later steps test descendants alone, so
        // "a>a" needs one widget named a inside another.
        if (s == 0) {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (!window->isVisible())
                    continue;
                take(window);
                for (QWidget *widget : window->findChildren<QWidget *>())
                    take(widget);
            }
        } else {
            for (QWidget *outer : qAsConst(scope)) {
                for (QWidget *widget : outer->findChildren<QWidget *>())
                    take(widget);
            }
        }
        // The index applies after all matches of the step are collected. One past the end leaves
        // nothing, which ends the search with an empty result.
        if (nth >= 0)
            found = nth < found.size() ? QList<QWidget *>{found.at(nth)} : QList<QWidget *>();
        scope = found;
        if (scope.isEmpty())
            break;
    }
    return scope;
}

// For the failure message: a list such as "QLabel#title QLabel#" shows which widgets made a
// locator ambiguous.
QString describe(const QList<QWidget *> &widgets)
{
    QStringList names;
    for (const QWidget *widget : widgets)
        names << QStringLiteral("%1#%2").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
    return names.join(QLatin1Char(' '));
}

// The runs of a text box's text drawn on a background of their own.
QJsonArray hitsOf(const QWidget *widget)
{
    QJsonArray hits;
    auto *edit = qobject_cast<const QTextEdit *>(widget);
    if (!edit)
        return hits;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // A background that was set may still draw nothing, so the brush is tested as well
            // below.
            if (!fragment.isValid() || !format.hasProperty(QTextFormat::BackgroundBrush))
                continue;
            const QBrush brush = format.background();
            if (brush.style() == Qt::NoBrush || brush.color().alpha() == 0)
                continue;
            hits.append(QJsonObject{{QStringLiteral("text"), fragment.text()},
                                    {QStringLiteral("background"), brush.color().name()}});
        }
    }
    return hits;
}

// Saves the whole window around the widget, or the main window when widget is null. Gives the path
// of the PNG, or an empty string when there is no window or saving failed. The same name
// overwrites the earlier picture.
QString grab(QWidget *widget, const QString &name)
{
    QWidget *window = widget ? widget->window() : PresenterManager::instance()->view(QStringLiteral("MAIN"));
    if (!window)
        return QString();
    const QString folder = g_root + QStringLiteral("/grabs");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    return window->grab().save(path, "PNG") ? path : QString();
}

// Runs a verb; the answer's text. A click or key is left in *action, to be made once the
// answer is out: it may open a dialog with an event loop of its own.
QString run(const QString &verb, const QString &locator, const QString &argument, std::function<void()> *action)
{
    const QString failed = QStringLiteral("failed ");
    // Handled before find(), where an empty locator would select unnamed widgets instead of the
    // main window.
    if (verb == QLatin1String("grab") && locator.isEmpty()) {
        const QString path = grab(nullptr, argument);
        return path.isEmpty() ? failed + QStringLiteral("no main window grab") : QStringLiteral("ok ") + jsonText(path);
    }
    const QList<QWidget *> found = find(locator);
    // "count" and "texts" come before the check for a single widget, so no match or several are
    // valid answers for them.
    if (verb == QLatin1String("count"))
        return QStringLiteral("ok %1").arg(found.size());
    if (verb == QLatin1String("texts")) {
        QJsonArray texts;
        for (const QWidget *widget : found)
            texts.append(shownText(widget));
        return QStringLiteral("ok ") + jsonText(texts);
    }
    // From here on a verb needs exactly one widget; guessing among several could read or click the
    // wrong one.
    if (found.size() != 1)
        return failed + QStringLiteral("%1 widgets for %2: %3").arg(found.size()).arg(locator, describe(found));
    // The actions below run later from the event loop, when the widget may already be deleted; the
    // guarded pointer is then null and the action does nothing.
    const QPointer<QWidget> widget = found.first();
    const QPoint middle = widget->rect().center();
    if (verb == QLatin1String("text"))
        return QStringLiteral("ok ") + jsonText(shownText(widget));
    if (verb == QLatin1String("hits"))
        return QStringLiteral("ok ") + jsonText(hitsOf(widget));
    if (verb == QLatin1String("grab")) {
        const QString path = grab(widget, argument);
        return path.isEmpty() ? failed + QStringLiteral("no grab") : QStringLiteral("ok ") + jsonText(path);
    }
    if (verb == QLatin1String("choose")) {
        // A menu entry: a click where the menu draws the action of that text.
        auto *menu = qobject_cast<QMenu *>(widget.data());
        if (!menu)
            return failed + QStringLiteral("%1 is no menu").arg(locator);
        QAction *chosen = nullptr;
        QStringList entries;
        for (QAction *entry : menu->actions()) {
            // Drops the mnemonic marker, so the entry "&Delete" is chosen with "Delete". The texts
            // are also collected for the failure message, hidden entries included.
            const QString text = entry->text().remove(QLatin1Char('&'));
            entries << text;
            if (text == argument && entry->isVisible())
                chosen = entry;
        }
        if (!chosen)
            return failed + QStringLiteral("no entry %1 in %2").arg(argument, entries.join(QLatin1Char('|')));
        // In the menu's own coordinates, which is what the click on the menu expects.
        const QPoint at = menu->actionGeometry(chosen).center();
        *action = [widget, at] {
            if (widget)
                QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        };
        return QStringLiteral("ok true");
    }
    if (verb == QLatin1String("click") || verb == QLatin1String("rclick") || verb == QLatin1String("dclick")) {
        // As the mouse does: to whatever the window has at that point, so a widget covered
        // by another or passing its clicks through is not clicked itself.
        QWidget *window = widget->window();
        const QPoint at = widget->mapTo(window, middle);
        // childAt() gives null where no child lies at the point; the window then takes the click
        // itself. The point is mapped again below because the receiver may be another widget than
        // the one located.
        QWidget *target = window->childAt(at);
        const QPointer<QWidget> hit = target ? target : window;
        const QPoint local = hit->mapFrom(window, at);
        const Qt::MouseButton button = verb == QLatin1String("rclick") ? Qt::RightButton : Qt::LeftButton;
        const bool twice = verb == QLatin1String("dclick");
        *action = [hit, button, local, twice] {
            if (!hit)
                return;
            if (twice)
                QTest::mouseDClick(hit, button, Qt::NoModifier, local);
            else
                QTest::mouseClick(hit, button, Qt::NoModifier, local);
        };
    } else if (verb == QLatin1String("type")) {
        *action = [widget, argument] {
            if (widget)
                QTest::keyClicks(widget, argument);
        };
    } else if (verb == QLatin1String("key")) {
        // Just the first key combination of the text is used. It packs key and modifiers into one
        // number, so for "Ctrl+S" the masks below separate S from the Control modifier.
        const QKeySequence sequence = QKeySequence::fromString(argument);
        if (sequence.isEmpty())
            return failed + QStringLiteral("no key ") + argument;
        const int combined = sequence[0];
        *action = [widget, combined] {
            if (widget)
                QTest::keyClick(widget, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                                Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
        };
    } else {
        return failed + QStringLiteral("unknown verb ") + verb;
    }
    // Tells that the input was accepted and is about to be made, not that it has had its effect; a
    // test has to wait for that separately.
    return QStringLiteral("ok true");
}

} // namespace

void setRoot(const QString &root)
{
    g_root = root;
}

bool follow(const QString &command)
{
    if (!command.startsWith(QLatin1String("ui ")))
        return false;
    // The search starts behind "ui ". In "ui 7 click\tname" the blank is at 4, the serial is "7"
    // and the fields are "click" and "name"; value() gives an empty string for the absent
    // argument. Without a second blank the command is refused and gets no answer.
    const int blank = command.indexOf(QLatin1Char(' '), 3);
    if (blank < 0)
        return false;
    const QString serial = command.mid(3, blank - 3);
    const QStringList fields = command.mid(blank + 1).split(QLatin1Char('\t'));
    std::function<void()> action;
    answer(serial, run(fields.value(0), fields.value(1), fields.value(2), &action));
    // Outside the poll timer that brought the command: a timer is not run again while it is
    // being run, so a dialog's event loop would otherwise take no further commands.
    if (action)
        QTimer::singleShot(0, qApp, action);
    return true;
}

} // namespace ProbeUi
