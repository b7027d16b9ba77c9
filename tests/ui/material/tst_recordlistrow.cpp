/*
 * Checks how RecordListWidgetItem turns a record into label texts, icon, font and colours, and how
 * it lays them out again when the width or the look changes. Most tests alter one field of the
 * record from rowRecord(), pass it to showRow() and compare a label found by its object name. The
 * expected texts depend on a fixed time zone and, for the day, on a clock replaced for the test. A
 * few tests also look at pixels of the drawn row, as the label texts alone don't show what is
 * painted.
 */
#include "support/ui/UiTestMain.h"

#include "support/ui/WidgetGrab.h"
#include "ui/HLabel.h"
#include "ui/material/RecordListWidgetItem.h"

#include <QLabel>

#include <ctime>
#include <memory>

namespace {

// Label texts are compared character by character, so this must equal the tag the row writes. The
// background is the colour looked for in highlightIsDrawnInItsColour().
const QString kSpan = QStringLiteral("<span style='color:#F4F4F4;background:#1B7AEC;'>");

// A plain record of one minute (60000 ms). CREATETIME, ONLYRECORD and LANGUAGE keep their
// defaults, so a test that depends on one of them has to set it.
RecordEntity rowRecord(const QString &title, const QString &subtitle = QString())
{
    RecordEntity record;
    record.ID = QStringLiteral("r1");
    record.TITLE = title;
    record.SUBTITLE = subtitle;
    record.ADDRESS = QStringLiteral("Shenzhen");
    record.RECORDTYPE = 3;
    record.DURATION = 60000;
    return record;
}

qint64 localMs(int year, int month, int day, int hour, int minute)
{
    // QDateTime takes date and time as local time here, so the result depends on the zone set in
    // initTestCase(). QTest calls the data functions after that, so their rows already use it.
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

QImage iconImage(const HLabel *label)
{
    // Converted to QImage because that type compares by pixels, which QPixmap does not offer.
    return label->pixmap(Qt::ReturnByValue).toImage();
}

QImage resourceImage(const QString &file)
{
    // Goes through QPixmap like the label's own picture, so both sides of a comparison have had
    // the same conversion. A file name that does not exist gives a null image.
    return QPixmap(QStringLiteral(":/img/Resources/image/") + file).toImage();
}

} // namespace

// Every data row gets a new RecordListWidgetItem without a parent, so nothing from an earlier
// record is left in it. Tests about what a row keeps call setRecord() twice themselves.
class TestRecordListRow : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordListWidgetItem> m_row;

    QLabel *label(const QString &name) const { return m_row->findChild<QLabel *>(name); }
    QLabel *title() const { return label(QStringLiteral("record_list_item_title")); }
    QLabel *content() const { return label(QStringLiteral("contentLabel")); }

    // A shown row of the given width with the record set.
    void showRow(const RecordEntity &record, const QString &keyword, int width = 238)
    {
        // The size is set before the record, so that the texts are fitted to the wanted width from
        // the start. The default of 238 is the width of the row's size hint.
        m_row->resize(width, 90);
        m_row->show();
        m_row->setRecord(record, keyword);
    }

private slots:
    void initTestCase()
    {
        // A zone without daylight saving, so that local days are 24 hours.
        qputenv("TZ", "Asia/Shanghai");
        // Makes the C library read TZ again; changing the variable alone need not affect a zone
        // that was already loaded.
        tzset();
    }
    void init() { m_row = std::make_unique<RecordListWidgetItem>(); }
    void cleanup()
    {
        // The clock is static and shared by all rows, so one left in place would reach the next
        // test. The row goes first and cannot ask for the time in between.
        m_row.reset();
        RecordListWidgetItem::setClock(nullptr);
    }

    void rowIsOfItsFixedSize() { QCOMPARE(m_row->sizeHint(), QSize(238, 90)); }

    void durationReadsHoursAndMinutes_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("text");
        // Durations are in milliseconds and cut down to whole minutes, with one minute as the
        // least: 0 and 59999 both read "1 minute", and 179999 reads 2, not 3.
        QTest::newRow("nothing") << 0 << "1 minute";
        QTest::newRow("under a minute") << 59999 << "1 minute";
        QTest::newRow("one minute") << 60000 << "1 minute";
        QTest::newRow("seconds dropped") << 179999 << "2 minute";
        // A part that is zero is left out: 3600000 gives the hour alone. With both parts there is
        // no blank between them, so 9000000, or 150 minutes, reads "2 hour30 minute".
        QTest::newRow("one hour alone") << 3600000 << "1 hour";
        QTest::newRow("hour and minute without a blank") << 3660000 << "1 hour1 minute";
        QTest::newRow("two hours") << 7200000 << "2 hour";
        QTest::newRow("hours and minutes") << 9000000 << "2 hour30 minute";
    }
    void durationReadsHoursAndMinutes()
    {
        QFETCH(int, duration);
        QFETCH(QString, text);
        RecordEntity record = rowRecord(QStringLiteral("t"));
        record.DURATION = duration;
        showRow(record, QString());
        QCOMPARE(label(QStringLiteral("durationLabel"))->text(), text);
    }

    void dayFollowsTheLocalCalendar_data()
    {
        QTest::addColumn<qint64>("created");
        QTest::addColumn<QString>("text");
        QTest::newRow("a minute ago") << localMs(2024, 3, 8, 0, 4) << "Today";
        // The clock stands at 00:05, so a record ten minutes old already belongs to the day
        // before. Counting hours instead of calendar days would call it today.
        QTest::newRow("ten minutes ago, before midnight") << localMs(2024, 3, 7, 23, 55) << "Yesterday";
        QTest::newRow("previous day's first minute") << localMs(2024, 3, 7, 0, 0) << "Yesterday";
        QTest::newRow("two days ago") << localMs(2024, 3, 6, 12, 0) << "2024/03/06";
        QTest::newRow("last year") << localMs(2023, 12, 31, 9, 0) << "2023/12/31";
        // A day still to come is neither "Today" nor "Yesterday" and is written as a date.
        QTest::newRow("tomorrow") << localMs(2024, 3, 9, 8, 0) << "2024/03/09";
    }
    void dayFollowsTheLocalCalendar()
    {
        QFETCH(qint64, created);
        QFETCH(QString, text);
        const QDateTime now(QDate(2024, 3, 8), QTime(0, 5));
        // The lambda holds its own copy of the time, so the clock stands still however long the
        // test takes.
        RecordListWidgetItem::setClock([now] { return now; });
        RecordEntity record = rowRecord(QStringLiteral("t"));
        // The creation time is kept as text: milliseconds since the epoch.
        record.CREATETIME = QString::number(created);
        showRow(record, QString());
        QCOMPARE(label(QStringLiteral("dateLabel"))->text(), text);
    }

    void typeIconFollowsTheRecordType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("icon");
        QTest::newRow("call") << 0 << "ic_call_gray.png";
        QTest::newRow("captions") << 1 << "ic_spk_gray.png";
        QTest::newRow("scene") << 3 << "ic_mic_gray.png";
        QTest::newRow("4") << 4 << "ic_tscy_gray.png";
        QTest::newRow("5") << 5 << "ic_mdmfy_gray.png";
        QTest::newRow("6") << 6 << "ic_thfy_gray.png";
        // Type 2 has no icon of its own, so what shows is the picture a new row begins with, the
        // same one captions use.
        QTest::newRow("unknown keeps the new row's icon") << 2 << "ic_spk_gray.png";
    }
    void typeIconFollowsTheRecordType()
    {
        QFETCH(int, type);
        QFETCH(QString, icon);
        RecordEntity record = rowRecord(QStringLiteral("t"));
        record.RECORDTYPE = type;
        showRow(record, QString());
        QCOMPARE(iconImage(m_row->findChild<HLabel *>(QStringLiteral("typeIcon"))), resourceImage(icon));
    }

    void unknownTypeKeepsTheIconItHad()
    {
        RecordEntity record = rowRecord(QStringLiteral("t"));
        record.RECORDTYPE = 0;
        showRow(record, QString());
        // The same row is used again, and the call icon must stay. Going back to a new row's icon
        // would fail here, which the data row for type 2 could not tell apart.
        record.RECORDTYPE = 9;
        m_row->setRecord(record, QString());
        QCOMPARE(iconImage(m_row->findChild<HLabel *>(QStringLiteral("typeIcon"))), resourceImage(QStringLiteral("ic_call_gray.png")));
    }

    void previewText_data()
    {
        QTest::addColumn<int>("onlyRecord");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("text");
        QTest::newRow("subtitle") << 0 << 3 << "hello there" << "hello there";
        QTest::newRow("nothing transcribed") << 0 << 3 << "" << "No text transcribed";
        // Once ONLYRECORD is not 0 the subtitle is ignored, even when there is one, and the text
        // depends on the type alone. The last row uses 2 to show that values other than 1 count
        // too.
        QTest::newRow("only recorded: call") << 1 << 0 << "hello" << "Call recorded";
        QTest::newRow("only recorded: captions") << 1 << 1 << "hello" << "Sound in the audio/video recorded";
        QTest::newRow("only recorded: scene") << 1 << 3 << "" << "Mic has recorded sound";
        QTest::newRow("only recorded: other type") << 2 << 2 << "hello" << "Sound recorded";
    }
    void previewText()
    {
        QFETCH(int, onlyRecord);
        QFETCH(int, type);
        QFETCH(QString, subtitle);
        QFETCH(QString, text);
        RecordEntity record = rowRecord(QStringLiteral("t"), subtitle);
        record.ONLYRECORD = onlyRecord;
        record.RECORDTYPE = type;
        showRow(record, QString());
        QCOMPARE(content()->text(), text);
    }

    void textsAreElidedToTheRowAtEveryResize()
    {
        const QString longTitle = QStringLiteral("Quarterly planning meeting with the whole product team");
        const QString longPreview = QStringLiteral("we went through every open item of the roadmap and its owners");
        // At 600 pixels both texts fit, which shows that the shortening below comes from the width
        // and not from the texts themselves.
        showRow(rowRecord(longTitle, longPreview), QString(), 600);
        QCOMPARE(title()->text(), longTitle);
        QCOMPARE(content()->text(), longPreview);

        m_row->resize(200, 90);
        const QString shortTitle = title()->text();
        const QString shortPreview = content()->text();
        // U+2026 is the single ellipsis character, not three dots.
        QVERIFY(shortTitle.endsWith(QChar(0x2026)));
        QVERIFY(shortPreview.endsWith(QChar(0x2026)));
        // The title shares its line with the duration, so it loses that label's width and another
        // 24 pixels. The preview loses only the 24.
        QVERIFY(title()->fontMetrics().horizontalAdvance(shortTitle)
                <= 200 - label(QStringLiteral("durationLabel"))->width() - 24);
        QVERIFY(content()->fontMetrics().horizontalAdvance(shortPreview) <= 200 - 24);

        // The texts can grow again only if each resize starts from the full text; shortening what
        // the label already shows would never bring letters back.
        m_row->resize(320, 90);
        QVERIFY(title()->text().size() > shortTitle.size());
        QVERIFY(content()->text().size() > shortPreview.size());

        // A later record is the one laid out again.
        m_row->setRecord(rowRecord(QStringLiteral("Short"), QStringLiteral("brief")), QString());
        m_row->resize(300, 90);
        QCOMPARE(title()->text(), QStringLiteral("Short"));
        QCOMPARE(content()->text(), QStringLiteral("brief"));
    }

    void keywordIsHighlightedOnceAndCaseSensitive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("rich");
        QTest::newRow("hit") << "Budget review" << "review" << "Budget " + kSpan + "review</span>" << true;
        QTest::newRow("first hit only") << "aXbXc" << "X" << "a" + kSpan + "X</span>bXc" << true;
        QTest::newRow("other case") << "ABC" << "abc" << "ABC" << false;
        // Without a hit the label is plain text, so markup in a record appears as typed and needs
        // no escaping.
        QTest::newRow("no keyword") << "<b>a&b</b>" << "" << "<b>a&b</b>" << false;
        // A hit turns the label to rich text, so the parts around the span must be escaped as well
        // as the keyword. The search runs on the raw text: "a&b" is found before it becomes
        // "a&amp;b".
        QTest::newRow("markup shown literally")
            << "<b>a&b</b>" << "a&b" << "&lt;b&gt;" + kSpan + "a&amp;b</span>&lt;/b&gt;" << true;
        QTest::newRow("markup in the keyword") << "x<img src=y>" << "<img" << "x" + kSpan + "&lt;img</span> src=y&gt;" << true;
    }
    void keywordIsHighlightedOnceAndCaseSensitive()
    {
        QFETCH(QString, text);
        QFETCH(QString, keyword);
        QFETCH(QString, shown);
        QFETCH(bool, rich);
        // The same text goes into title, preview and address, so one data row covers all three
        // labels. The width of 400 keeps these short texts from being cut.
        RecordEntity record = rowRecord(text, text);
        record.ADDRESS = text;
        showRow(record, keyword, 400);
        for (QLabel *l : {title(), content(), label(QStringLiteral("addressLabel"))}) {
            QCOMPARE(l->text(), shown);
            QCOMPARE(l->textFormat(), rich ? Qt::RichText : Qt::PlainText);
        }
    }

    void keywordInTheElidedPartIsNotHighlighted()
    {
        RecordEntity record = rowRecord(QStringLiteral("t"), QStringLiteral("a long preview text that ends with the word target"));
        // At 160 pixels the last word is cut off. The search covers the text as shown, so there is
        // no hit and the label stays plain.
        showRow(record, QStringLiteral("target"), 160);
        QVERIFY(!content()->text().contains(QStringLiteral("target")));
        QCOMPARE(content()->textFormat(), Qt::PlainText);
        // The row has kept the keyword and the full text, so widening it brings back the word
        // together with its highlight, without a new setRecord().
        m_row->resize(600, 90);
        QVERIFY(content()->text().contains(kSpan + QStringLiteral("target</span>")));
    }

    void emptyAddressReadsUnknown()
    {
        RecordEntity record = rowRecord(QStringLiteral("t"));
        record.ADDRESS.clear();
        showRow(record, QStringLiteral("Unk"));
        QCOMPARE(label(QStringLiteral("addressLabel"))->text(), QStringLiteral("Unknown"));
        QCOMPARE(label(QStringLiteral("addressLabel"))->textFormat(), Qt::PlainText);
    }

    void greekPreviewIsInArial()
    {
        RecordEntity record = rowRecord(QStringLiteral("t"), QStringLiteral("καλημέρα"));
        showRow(record, QString());
        // Greek letters alone do not change the font; the language code "el" does. This also makes
        // sure that the font was not Arial to begin with.
        QVERIFY(content()->font().family() != QStringLiteral("Arial"));
        record.LANGUAGE = QStringLiteral("el");
        m_row->setRecord(record, QString());
        // family() returns the family that was asked for, so this holds even where Arial is not
        // installed.
        QCOMPARE(content()->font().family(), QStringLiteral("Arial"));
    }

    // A title that fits at the normal weight is shortened again when the row turns bold on
    // selection, and shown whole again when it is deselected.
    void theTitleIsShortenedAgainWhenTheRowsFontChanges()
    {
        const QString name = QStringLiteral("Userrun design meeting");
        showRow(rowRecord(name, QStringLiteral("notes")), QString(), 600);
        QVERIFY(QTest::qWaitForWindowExposed(m_row.get()));
        // The width of the name is measured at both weights by switching the look back and forth,
        // because the fonts come from the row itself.
        const int normal = title()->fontMetrics().horizontalAdvance(name);
        m_row->setSelectedLook();
        const int bold = title()->fontMetrics().horizontalAdvance(name);
        m_row->setNormalLook();
        // The bold text must be at least 2 pixels wider, or no width would fit one weight and not
        // the other.
        QVERIFY2(bold > normal + 1, qPrintable(QStringLiteral("%1 %2").arg(bold).arg(normal)));
        // Halfway between the two: with 150 normal and 160 bold the room is 155. The next line
        // adds back what the row takes off for the duration and the 24 pixels.
        const int room = normal + (bold - normal) / 2;
        m_row->resize(room + label(QStringLiteral("durationLabel"))->width() + 24, 90);
        QCOMPARE(title()->text(), name);

        m_row->setSelectedLook();
        QVERIFY2(title()->text().endsWith(QChar(0x2026)), qPrintable(title()->text()));
        // The width has not changed since the resize, so only the change of look can have caused
        // the title to be shortened to this room.
        QVERIFY(title()->fontMetrics().horizontalAdvance(title()->text()) <= room);
        WidgetGrab::grab(m_row.get(), QStringLiteral("selected"));

        m_row->setNormalLook();
        QCOMPARE(title()->text(), name);
        WidgetGrab::grab(m_row.get(), QStringLiteral("deselected"));
    }

    void hoverChangesNothingOnASelectedRow()
    {
        showRow(rowRecord(QStringLiteral("t"), QStringLiteral("p")), QString());
        // sendEvent() does not take ownership, so the same two events can live on the stack and be
        // sent several times. Sending them directly keeps the test independent of the real
        // pointer.
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_row.get(), &enter);
        // Hovering sets the title to the class "t_16_m" and darkens the preview, and leaving
        // undoes it. A selected row has the same title class, so the colours are what tells the
        // two apart.
        QCOMPARE(title()->property("class").toString(), QStringLiteral("t_16_m"));
        QCOMPARE(content()->styleSheet(), QStringLiteral("color: #333333;"));
        QApplication::sendEvent(m_row.get(), &leave);
        QCOMPARE(title()->property("class").toString(), QStringLiteral("t_16"));
        QCOMPARE(title()->styleSheet(), QStringLiteral("QLabel{color: #333333;}"));
        QCOMPARE(label(QStringLiteral("dateLabel"))->styleSheet(), QStringLiteral("color: #999999;"));

        m_row->setSelectedLook();
        QApplication::sendEvent(m_row.get(), &enter);
        // Leaving is the step that could go wrong: on an unselected row it restores the normal
        // look, which here would wipe out the selection.
        QApplication::sendEvent(m_row.get(), &leave);
        QCOMPARE(title()->property("class").toString(), QStringLiteral("t_16_m"));
        QCOMPARE(title()->styleSheet(), QStringLiteral("QLabel{color: #111111;}"));
        QCOMPARE(label(QStringLiteral("addressLabel"))->styleSheet(), QStringLiteral("color: #555555;"));
        m_row->setNormalLook();
        QCOMPARE(title()->property("class").toString(), QStringLiteral("t_16"));
        QCOMPARE(content()->styleSheet(), QStringLiteral("color: #555555;"));
    }

    void highlightIsDrawnInItsColour()
    {
        // Only the preview contains the keyword. Its markup is shown literally, so "<b>" takes up
        // room before the highlight.
        showRow(rowRecord(QStringLiteral("Weekly review"), QStringLiteral("<b>a&b</b> notes")), QStringLiteral("a&b"), 320);
        QVERIFY(QTest::qWaitForWindowExposed(m_row.get()));
        const QImage image = WidgetGrab::grab(m_row.get(), QStringLiteral("highlight"));
        QVERIFY(WidgetGrab::hasContent(image));
        QLabel *preview = content();
        const QFontMetrics metrics(preview->font());
        // The span's first column, before the keyword's first glyph: its background somewhere down the line.
        const int x = metrics.horizontalAdvance(QStringLiteral("<b>")) + 1;
        bool blue = false;
        // The label may be higher than its line of text, so the column is searched from top to
        // bottom until one pixel is close enough to the highlight's blue.
        for (int y = 0; y < preview->height() && !blue; ++y)
            blue = WidgetGrab::distance(WidgetGrab::pixel(image, preview->mapTo(m_row.get(), QPoint(x, y))),
                                        QColor(0x1B, 0x7A, 0xEC)) <= 16;
        QVERIFY(blue);
        // Outside the span nothing is blue.
        QVERIFY(WidgetGrab::distance(WidgetGrab::pixel(image, preview->mapTo(m_row.get(), QPoint(1, preview->height() / 2))),
                                     QColor(0x1B, 0x7A, 0xEC)) > 40);
    }
};

// QTest calls the private slots in the order they are declared and runs each test that has a
// matching _data slot once per row.
NERBO_UI_TEST_MAIN(TestRecordListRow)
#include "tst_recordlistrow.moc"
