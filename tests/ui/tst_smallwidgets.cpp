/*
 * Exercises the small shared widgets with real Qt events and checks what they report, where they
 * place things and what they paint. Table-driven tests come in pairs: a slot ending in _data fills
 * rows, and the slot of the same name fetches them and runs once per row. Events go in through
 * QTest or are built by hand and sent with QApplication::sendEvent, and results are read back from
 * signal spies, widget state or grabbed images. Each test builds its own widgets, so no state
 * passes from one to the next. Tests that depend on exposure, activation or window position show
 * the window and wait for it first.
 */
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BackgroundWidget.h"
#include "ui/BaseDragWidget.h"
#include "ui/BaseFlowLayout.h"
#include "ui/ClickLabel.h"
#include "ui/ClickSlider.h"
#include "ui/ClickWidget.h"
#include "ui/FocusQLineEdit.h"
#include "ui/FocusQTextEdit.h"
#include "ui/HClickLabel.h"
#include "ui/HLabel.h"
#include "ui/LanguaueButton.h"
#include "ui/ListWidgetUtil.h"
#include "ui/WheelListWidget.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>

namespace {

// A layout item of a fixed size hint.
QLayoutItem *block(int width, int height)
{
    // The fixed policy makes the hint the minimum and maximum size as well, so a layout has no
    // freedom to stretch the block and the expected positions follow from the hint alone. The
    // caller owns the result until a layout takes it.
    return new QSpacerItem(width, height, QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A picture of one colour.
QPixmap solid(const QSize &size, const QColor &colour)
{
    QPixmap pixmap(size);
    // A new pixmap holds undefined pixels, so it must be filled before anything is drawn from it.
    pixmap.fill(colour);
    return pixmap;
}

// A parent that records which presses reach it.
class PressRecorder : public QWidget
{
public:
    int presses = 0;

protected:
    // The base class would ignore the press. This override leaves the event accepted, so a press
    // that arrives here is counted once and goes no further up.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

} // namespace

// The small shared widgets: flow layout arithmetic, press handling, the slider's arithmetic
// and gates, the edits' signals, list clearing and painting.
class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a layout width, the size hints in order, the top left corner expected for
    // each item, and the total height. The places assume zero margins and 8 px spacing both ways,
    // as set in the test that uses them.
    void flowLayoutPlacesAndWraps_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QSize>>("hints");
        QTest::addColumn<QList<QPoint>>("places");
        QTest::addColumn<int>("height");
        const QSize item(60, 32);
        // The second item starts at 60 + 8 = 68 and ends at 128. A third would span 136 to 196,
        // past 180, so it starts a line at y = 32 + 8 = 40, and the height is 40 + 32 = 72.
        QTest::newRow("180 px wraps the third") << 180 << QList<QSize>{item, item, item}
                                                << QList<QPoint>{{0, 0}, {68, 0}, {0, 40}} << 72;
        // The same three items end at 196, which fits into 200, so the height stays that of one
        // line.
        QTest::newRow("200 px keeps one line") << 200 << QList<QSize>{item, item, item}
                                               << QList<QPoint>{{0, 0}, {68, 0}, {136, 0}} << 32;
        // The 300 px items are wider than the layout, so nothing shares their lines. The lines
        // start at 0, 20 + 8 = 28 and 28 + 32 + 8 = 68, and the last is 10 high, which gives 78.
        QTest::newRow("too wide stands alone") << 100 << QList<QSize>{QSize(300, 20), item, QSize(300, 10)}
                                               << QList<QPoint>{{0, 0}, {0, 28}, {0, 68}} << 78;
        // An item too wide for an empty line still goes at y = 0. Wrapping it would leave an empty
        // first line and add a gap to the height.
        QTest::newRow("first item never wraps") << 50 << QList<QSize>{QSize(300, 20)} << QList<QPoint>{{0, 0}} << 20;
    }

    void flowLayoutPlacesAndWraps()
    {
        QFETCH(int, width);
        QFETCH(QList<QSize>, hints);
        QFETCH(QList<QPoint>, places);
        QFETCH(int, height);
        // Margin 0, then horizontal and vertical spacing 8. The places in the table are only right
        // for these three values.
        BaseFlowLayout layout(0, 8, 8);
        QList<QLayoutItem *> items;
        for (const QSize &hint : hints) {
            // The pointer is kept beside the layout because the test reads each item's geometry
            // after the layout has placed it.
            items.append(block(hint.width(), hint.height()));
            layout.addItem(items.last());
        }
        // The height is asked for before any geometry is set, so it has to come from the width
        // passed in and not from an earlier placement.
        QCOMPARE(layout.heightForWidth(width), height);
        layout.setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items.at(i)->geometry().topLeft(), places.at(i));
    }

    void flowLayoutEdges()
    {
        BaseFlowLayout empty(5, 8, 8);
        // With no items only the margins count: 5 above and 5 below make 10.
        QCOMPARE(empty.heightForWidth(100), 10);
        QCOMPARE(empty.count(), 0);
        // An index outside the range gives a null pointer. Qt's own code walks a layout by calling
        // itemAt or takeAt until it gets null, so this is part of the layout contract.
        QCOMPARE(empty.itemAt(0), nullptr);
        QCOMPARE(empty.takeAt(-1), nullptr);
        QVERIFY(empty.hasHeightForWidth());

        BaseFlowLayout margins(3, 8, 8);
        margins.addItem(block(10, 40));
        margins.addItem(block(50, 5));
        // The minimum is the widest and the tallest item taken separately, not a sum: 50 + 2 * 3 =
        // 56 wide and 40 + 2 * 3 = 46 high. That is enough room for each item on a line of its own
        // width.
        QCOMPARE(margins.minimumSize(), QSize(56, 46));
        QCOMPARE(margins.sizeHint(), margins.minimumSize());
    }

    void flowLayoutWithoutParentTakesSpacingFromItems()
    {
        // The buttons are children of the host, but the layout is not installed on it. It
        // therefore has no parent whose style could supply a spacing.
        QWidget host;
        QPushButton first(QStringLiteral("a"), &host);
        QPushButton second(QStringLiteral("b"), &host);
        first.setFixedSize(40, 20);
        second.setFixedSize(40, 20);
        BaseFlowLayout layout(0, -1, -1);
        // A spacing of -1 means that none was set. Without a parent to ask, the layout hands the
        // -1 back, and the gap has to be found per pair of items while placing them.
        QCOMPARE(layout.horizontalSpacing(), -1);
        layout.addWidget(&first);
        layout.addWidget(&second);
        layout.setGeometry(QRect(0, 0, 500, 100));
        // The expected gap is asked from the style for two push buttons side by side, because the
        // figure differs between styles and platforms.
        const int expected = first.style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                          Qt::Horizontal);
        // The first button is 40 wide and starts at 0, so the second starts at 40 plus the gap.
        // The width of 500 keeps both on one line.
        QCOMPARE(second.geometry().left(), 40 + expected);
    }

    void flowLayoutOnAWidgetTakesTheStyleSpacing()
    {
        QWidget host;
        // Passing the host installs the layout on it, and the host then owns it, hence the plain
        // new. Only the horizontal spacing is left open with -1; the explicit 6 must come back
        // unchanged.
        auto *layout = new BaseFlowLayout(0, -1, 6, &host);
        QCOMPARE(layout->horizontalSpacing(), host.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &host));
        QCOMPARE(layout->verticalSpacing(), 6);
    }

    // The expected values fit minimum + x * (100 - minimum) / 200 for a slider 200 px wide.
    void sliderFollowsThePress_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("value");
        // 199 * 100 / 200 is 99.5 and the expected value is 99, so the fraction is dropped, not
        // rounded.
        QTest::newRow("press at 199 of 200") << 0 << 199 << 99;
        QTest::newRow("press at the left end") << 0 << 0 << 0;
        // The range is 80 wide here: 20 + 100 * 80 / 200 = 60. Leaving the minimum out of the sum
        // would give 40.
        QTest::newRow("offset minimum") << 20 << 100 << 60;
    }

    void sliderFollowsThePress()
    {
        QFETCH(int, minimum);
        QFETCH(int, x);
        QFETCH(int, value);
        ClickSlider slider;
        slider.setRange(minimum, 100);
        // Without a page step the base handling of a press beside the handle adds nothing
        // to the jump, so the value shows the slider's own arithmetic.
        slider.setPageStep(0);
        // The width enters the arithmetic, so the table holds only for 200 px.
        slider.resize(200, 20);
        QSignalSpy pressed(&slider, &ClickSlider::sg_pressed);
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, 10));
        QCOMPARE(slider.value(), value);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(x, 10));
        // One signal carries both ends of the gesture: true for the press, false for the release.
        QCOMPARE(pressed.size(), 2);
        QCOMPARE(pressed.at(0).at(0).toBool(), true);
        QCOMPARE(pressed.at(1).at(0).toBool(), false);
    }

    void sliderDragIsClamped()
    {
        ClickSlider slider;
        slider.setRange(10, 100);
        slider.resize(200, 20);
        slider.show();
        // The press in the middle starts the drag that the two moves continue.
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(100, 10));
        // A move reports no button of its own but the left one as held, as in a real drag. At x =
        // 400 the plain arithmetic would give 10 + 400 * 90 / 200 = 190, so the value has to stop
        // at 100.
        QMouseEvent right(QEvent::MouseMove, QPointF(400, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &right);
        QCOMPARE(slider.value(), 100);
        // A point left of the slider would give a value below 10, so this checks the lower bound,
        // which is not zero.
        QMouseEvent left(QEvent::MouseMove, QPointF(-50, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &left);
        QCOMPARE(slider.value(), 10);
    }

    void sliderGatesWheelAndKeys()
    {
        ClickSlider slider;
        slider.setRange(0, 100);
        slider.setValue(50);
        // This first shows that the key does move the slider by its single step of 1, so the
        // unchanged value further down is due to the gate.
        QTest::keyClick(&slider, Qt::Key_Right);
        QCOMPARE(slider.value(), 51);
        slider.keysEnabled = false;
        // The event is built by hand because its accepted flag is read afterwards. Left
        // unaccepted, it can go on to a parent.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(&slider, &key);
        QCOMPARE(slider.value(), 51);
        QVERIFY(!key.isAccepted());

        slider.wheelEnabled = false;
        // An angle of 120 is one notch of an ordinary wheel. The value must stay and the event
        // must be left for the parent, for example a scroll area around the slider.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&slider, &wheel);
        QCOMPARE(slider.value(), 51);
        QVERIFY(!wheel.isAccepted());
        slider.wheelEnabled = true;
        // A new event is used because the first one already carries the result of its delivery.
        QWheelEvent wheelAgain(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&slider, &wheelAgain);
        // How far a notch moves the slider depends on system settings, so only the fact of a
        // change is checked.
        QVERIFY(slider.value() != 51);
    }

    void labelsConsumePressesClickWidgetPassesThem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("parentPresses");
        QTest::newRow("click label") << QStringLiteral("ClickLabel") << true << 1 << 0;
        // A label that is not clickable emits nothing, yet still keeps the press from its parent.
        QTest::newRow("click label not clickable") << QStringLiteral("ClickLabel") << false << 0 << 0;
        QTest::newRow("picture label") << QStringLiteral("HClickLabel") << true << 1 << 0;
        // The click widget reports the click and also lets the press through, so both counts are
        // 1.
        QTest::newRow("click widget") << QStringLiteral("ClickWidget") << true << 1 << 1;
    }

    void labelsConsumePressesClickWidgetPassesThem()
    {
        QFETCH(QString, kind);
        QFETCH(bool, clickable);
        QFETCH(int, clicks);
        QFETCH(int, parentPresses);
        PressRecorder parent;
        parent.resize(100, 100);
        QWidget *child = nullptr;
        // The spy is made inside each branch because the signal belongs to a different class each
        // time. The pointer lets it outlive the branch.
        std::unique_ptr<QSignalSpy> spy;
        if (kind == QLatin1String("ClickLabel")) {
            auto *label = new ClickLabel(&parent);
            label->setClickable(clickable);
            spy.reset(new QSignalSpy(label, &ClickLabel::clicked));
            child = label;
        } else if (kind == QLatin1String("HClickLabel")) {
            auto *label = new HClickLabel(&parent);
            spy.reset(new QSignalSpy(label, &HClickLabel::clicked));
            child = label;
        } else {
            auto *widget = new ClickWidget(&parent);
            spy.reset(new QSignalSpy(widget, &ClickWidget::clicked));
            child = widget;
        }
        // With this policy Qt gives the widget focus on a mouse press. The last check shows that
        // this works whether or not the widget consumes the press.
        child->setFocusPolicy(Qt::ClickFocus);
        child->setGeometry(10, 10, 40, 40);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // No release follows, so clicked has to come with the press itself.
        QTest::mousePress(child, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(spy->size(), clicks);
        QCOMPARE(parent.presses, parentPresses);
        QVERIFY(child->hasFocus());
    }

    void clickWidgetReportsHover()
    {
        ClickWidget widget;
        QSignalSpy hover(&widget, &ClickWidget::hover);
        // Enter and leave are sent directly, which keeps the real pointer out of the test.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&widget, &enter);
        QCOMPARE(widget.cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
        QCOMPARE(widget.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(hover.size(), 2);
        QCOMPARE(hover.at(0).at(0).toBool(), true);
        QCOMPARE(hover.at(1).at(0).toBool(), false);
    }

    void clickLabelCursorFollowsClickable()
    {
        ClickLabel label;
        // Clickable is switched while the label lives. The cursor is chosen on enter, so another
        // enter event is sent after the switch.
        label.setClickable(false);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&label, &enter);
        QCOMPARE(label.cursor().shape(), Qt::ArrowCursor);
        label.setClickable(true);
        QApplication::sendEvent(&label, &enter);
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        // With cursor changes switched off, the leave event must not restore the arrow, and the
        // hand set by the last enter stays.
        label.setCursorChange(false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    }

    void hoverPictureNeedsAPath()
    {
        const QString normal = QStringLiteral(":/img/Resources/image/ic_tab_device_n.png");
        const QString hover = QStringLiteral(":/img/Resources/image/ic_tab_device_s.png");
        HClickLabel label;
        // An empty hover path stands for no hover picture: entering must keep the normal one and
        // not blank the label.
        label.setPixmaps(normal, QString());
        const QImage before = label.pixmap(Qt::ReturnByValue).toImage();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&label, &enter);
        QCOMPARE(label.pixmap(Qt::ReturnByValue).toImage(), before);

        label.setPixmaps(normal, hover);
        QApplication::sendEvent(&label, &enter);
        // Image comparison takes the pixel format into account, so the file's image is first
        // converted to the format the label's picture came back in.
        QCOMPARE(label.pixmap(Qt::ReturnByValue).toImage(), QImage(hover).convertToFormat(before.format()));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        QCOMPARE(label.pixmap(Qt::ReturnByValue).toImage(), before);
    }

    void labelsPaintTheirPictureAtTheirSize()
    {
        // A 2:1 red picture in a 40 x 40 label: HLabel fills it (expanding), HClickLabel
        // keeps the whole picture inside a centred 20 x 20 drawing size.
        const QPixmap red = solid(QSize(20, 10), Qt::red);
        HLabel fill;
        fill.resize(40, 40);
        fill.setPixmap(red);
        const QImage filled = WidgetGrab::grab(&fill, QStringLiteral("hlabel"));
        // Points close to two opposite corners are red, so no strip is left free although the
        // picture is 2:1 and the label square.
        QVERIFY(WidgetGrab::near(filled, QPoint(1, 1), Qt::red));
        QVERIFY(WidgetGrab::near(filled, QPoint(38, 38), Qt::red));

        HClickLabel centred;
        // The white background makes the area outside the picture a known colour to compare with.
        centred.setStyleSheet(QStringLiteral("background: white;"));
        centred.resize(40, 40);
        centred.pixmapSize = QSize(20, 20);
        centred.setPixmap(red);
        const QImage drawn = WidgetGrab::grab(&centred, QStringLiteral("hclicklabel"));
        QVERIFY(WidgetGrab::near(drawn, QPoint(20, 20), Qt::red));
        // The drawing size of 20 centred in 40 covers 10 to 30 both ways, so 5 and 35 lie outside
        // it.
        QVERIFY(WidgetGrab::near(drawn, QPoint(5, 5), Qt::white));
        QVERIFY(WidgetGrab::near(drawn, QPoint(35, 35), Qt::white));
    }

    void clickLabelKeepsThePicturesShape_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("red");
        // The 2:1 picture in the centred 20 x 20 drawing size covers 10..30 x 15..25.
        QTest::newRow("centre") << QPoint(20, 20) << true;
        QTest::newRow("left end") << QPoint(11, 20) << true;
        QTest::newRow("right end") << QPoint(28, 20) << true;
        QTest::newRow("top edge inside") << QPoint(20, 16) << true;
        // This point is inside the 20 x 20 drawing size but above the picture, whose 10 px height
        // starts at (40 - 10) / 2 = 15. A picture stretched to fill the box would turn it red.
        QTest::newRow("above the picture") << QPoint(20, 12) << false;
        QTest::newRow("below the picture") << QPoint(20, 27) << false;
        QTest::newRow("left of the box") << QPoint(7, 20) << false;
    }

    void clickLabelKeepsThePicturesShape()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, red);
        HClickLabel label;
        label.setStyleSheet(QStringLiteral("background: white;"));
        label.resize(40, 40);
        label.pixmapSize = QSize(20, 20);
        label.setPixmap(solid(QSize(20, 10), Qt::red));
        const QImage drawn = WidgetGrab::grab(&label, QStringLiteral("hclicklabel-shape"));
        QVERIFY(WidgetGrab::near(drawn, at, red ? QColor(Qt::red) : QColor(Qt::white)));
    }

    void backgroundWidgetIsRounded()
    {
        BackgroundWidget panel(nullptr, 12);
        panel.setStyleSheet(QStringLiteral("background: #086DE6;"));
        panel.resize(80, 60);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        WidgetGrab::grab(&panel, QStringLiteral("panel"));
        // The rounding is read from the window mask: the corner pixel is cut away, while the
        // centre and the middle of the top edge belong to the panel. Only the corners may be lost.
        QVERIFY(!panel.mask().contains(QPoint(0, 0)));
        QVERIFY(panel.mask().contains(QPoint(40, 30)));
        QVERIFY(panel.mask().contains(QPoint(40, 0)));
    }

    void editsReportFocus()
    {
        QWidget window;
        auto *line = new FocusQLineEdit(&window);
        auto *text = new FocusQTextEdit(&window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(line);
        column->addWidget(text);
        window.show();
        // Focus is only reported inside an active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The text edit gets focus before the spies exist. That fixes the starting point and keeps
        // this first change out of the counts.
        text->setFocus();
        QVERIFY(text->hasFocus());
        QSignalSpy lineFocus(line, &FocusQLineEdit::onFocusChanged);
        QSignalSpy textFocus(text, &FocusQTextEdit::onFocusChanged);
        // Moving focus to the line and back gives each edit one gain and one loss, in opposite
        // order.
        line->setFocus();
        text->setFocus();
        QCOMPARE(lineFocus.size(), 2);
        QCOMPARE(lineFocus.at(0).at(0).toBool(), true);
        QCOMPARE(lineFocus.at(1).at(0).toBool(), false);
        QCOMPARE(textFocus.size(), 2);
        QCOMPARE(textFocus.at(0).at(0).toBool(), false);
        QCOMPARE(textFocus.at(1).at(0).toBool(), true);
    }

    void lineEditLeavesItsContextMenuToTheParent()
    {
        FocusQLineEdit line;
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2));
        QApplication::sendEvent(&line, &menu);
        // An ignored context menu event is passed on by Qt to the parent widget, which can then
        // show its own menu.
        QVERIFY(!menu.isAccepted());
    }

    void textEditTurnsEnterIntoASignal_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The Enter key of the number pad has its own key code and arrives with the keypad
        // modifier, so it is a separate case from Return.
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        // Shift is no exception: it gives the signal as well and does not insert a line break.
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    }

    void textEditTurnsEnterIntoASignal()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        FocusQTextEdit text;
        text.setPlainText(QStringLiteral("hello"));
        // With the cursor at the end, a line break let through by mistake would show up after the
        // word, and the letter typed later lands there too.
        text.moveCursor(QTextCursor::End);
        QSignalSpy enter(&text, &FocusQTextEdit::sg_enter);
        QTest::keyClick(&text, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(enter.size(), 1);
        QCOMPARE(text.toPlainText(), QStringLiteral("hello"));
        // Other keys must still reach the normal editing code.
        QTest::keyClick(&text, Qt::Key_A);
        QCOMPARE(text.toPlainText(), QStringLiteral("helloa"));
    }

    void wheelListReportsThenScrolls()
    {
        WheelListWidget list;
        // Fifty rows cannot fit into 100 px, so the list has room to scroll.
        for (int i = 0; i < 50; ++i)
            list.addItem(QString::number(i));
        list.resize(100, 100);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        int reported = 0;
        int scrolledBefore = -1;
        // The slot runs while the signal is being emitted, so the scroll bar value it stores is
        // the one at that moment. A stored 0 with a larger value afterwards proves the order:
        // report first, then scroll.
        connect(&list, &WheelListWidget::sg_wheelEvent, this, [&](QWheelEvent *) {
            ++reported;
            scrolledBefore = list.verticalScrollBar()->value();
        });
        QWheelEvent event(QPointF(5, 5), list.viewport()->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Wheel events of a scroll area arrive at its viewport, so the event is sent there and not
        // to the list itself.
        QApplication::sendEvent(list.viewport(), &event);
        QCOMPARE(reported, 1);
        QCOMPARE(scrolledBefore, 0);
        QVERIFY(list.verticalScrollBar()->value() > 0);
    }

    void clearListWidgetDeletesRowsAndWidgets()
    {
        QListWidget list;
        QSignalSpy cleared(&list, &QListWidget::currentRowChanged);
        // Clearing a list that has no rows must work too.
        clearListWidget(&list);
        QCOMPARE(list.count(), 0);

        // The guarded pointer turns null when the label is destroyed. It is read right after the
        // call with no event loop in between, so the deletion cannot be a deferred one.
        QPointer<QLabel> widget = new QLabel(QStringLiteral("row"));
        // Giving the list to the constructor also appends the item to it.
        auto *item = new QListWidgetItem(QStringLiteral("a"), &list);
        list.setItemWidget(item, widget);
        new QListWidgetItem(QStringLiteral("b"), &list);
        bool reached = false;
        connect(widget.data(), &QObject::objectNameChanged, this, [&reached] { reached = true; });
        clearListWidget(&list);
        QCOMPARE(list.count(), 0);
        QVERIFY(widget.isNull());
        QVERIFY(!reached);
    }

    void dragWidgetFollowsThePointer()
    {
        BaseDragWidget window; // a frameless window, as the program's drag windows are
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 80, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The position is read back because the window system may have put the window somewhere
        // else than asked.
        const QPoint start = window.geometry().topLeft();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(start + QPoint(10, 10)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        // The local position stays at (10, 10) and only the global one changes, so the shift has
        // to come from global coordinates: (60, 40) - (10, 10) = (50, 30).
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(start + QPoint(60, 40)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        QCOMPARE(window.geometry().topLeft(), start + QPoint(50, 30));
    }

    void languageButtonShowsTheDisplayName()
    {
        LanguageListEntiy entity;
        entity.key = QStringLiteral("en");
        entity.tc = QStringLiteral("English");
        LanguaueButton button(entity);
        // The caption comes from tc, while key stays available through the stored entity.
        QCOMPARE(button.text(), QStringLiteral("English"));
        QCOMPARE(button.entity().key, QStringLiteral("en"));
        // The dynamic property named class is what style sheet selectors match on, so its value
        // decides the look of the button.
        QCOMPARE(button.property("class").toString(), QStringLiteral("t_13"));
        QCOMPARE(button.minimumSize(), QSize(50, 32));
        QVERIFY(LanguaueButton().text().isEmpty());
    }
};

// The test class is declared in this source file, so its meta-object code is included below, after
// the definition it refers to.
NERBO_UI_TEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
