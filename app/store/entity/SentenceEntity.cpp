#include "store/entity/SentenceEntity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct SentenceTextColumn
{
    QString name; // shared by every row, so look-ups and inserts allocate no key
    QString SentenceEntity::*field;
};

// Columns read and written as they are (ID is read but written from RECORDID and SENTENCEID).
const SentenceTextColumn kSentenceTextColumns[] = {
    {QStringLiteral("SENTENCEID"), &SentenceEntity::SENTENCEID},
    {QStringLiteral("RECORDID"), &SentenceEntity::RECORDID},
    {QStringLiteral("PARAGRAPHID"), &SentenceEntity::PARAGRAPHID},
    {QStringLiteral("STARTTIME"), &SentenceEntity::STARTTIME},
    {QStringLiteral("ENDTIME"), &SentenceEntity::ENDTIME},
    {QStringLiteral("ROLEID"), &SentenceEntity::ROLEID},
    {QStringLiteral("ROLENAME"), &SentenceEntity::ROLENAME},
    {QStringLiteral("CONTENT"), &SentenceEntity::CONTENT},
    {QStringLiteral("WP"), &SentenceEntity::WP},
    {QStringLiteral("SOURCE"), &SentenceEntity::SOURCE},
    {QStringLiteral("SESSIONID"), &SentenceEntity::SESSIONID},
    {QStringLiteral("SRCLANGUAGE"), &SentenceEntity::SRCLANGUAGE},
    {QStringLiteral("TARLANGUAGE"), &SentenceEntity::TARLANGUAGE},
    {QStringLiteral("TRANSLATION"), &SentenceEntity::TRANSLATION},
};

constexpr int kTextCount = int(sizeof(kSentenceTextColumns) / sizeof(kSentenceTextColumns[0]));
// Stored columns in fill order: ID, the text columns, SUMMARY, MARKLIST.
constexpr int kIdColumn = 0;
constexpr int kSummaryColumn = kTextCount + 1;
constexpr int kMarkListColumn = kTextCount + 2;
static_assert(kMarkListColumn + 1 == int(sizeof(SentenceEntity::ColumnPositions::at) / sizeof(int)),
              "one position per stored column");

constexpr int kColumnCount = kMarkListColumn + 1;

const QString kIdName = QStringLiteral("ID");
const QString kSummaryName = QStringLiteral("SUMMARY");
const QString kMarkListName = QStringLiteral("MARKLIST");

const QString &columnName(int column)
{
    if (column == kIdColumn)
        return kIdName;
    if (column == kSummaryColumn)
        return kSummaryName;
    if (column == kMarkListColumn)
        return kMarkListName;
    return kSentenceTextColumns[column - 1].name;
}

// The column of a key this file inserts, found by the address of its shared text; -1 for
// any other key. guess: where to look first.
int columnOfKey(const QString &key, int guess)
{
    const QChar *text = key.constData();
    if (guess >= 0 && guess < kColumnCount && columnName(guess).constData() == text)
        return guess;
    for (int column = 0; column < kColumnCount; ++column) {
        if (columnName(column).constData() == text)
            return column;
    }
    return -1;
}

// The value of each stored column in the map, in fill order, when the map holds exactly
// the stored columns under the keys this file inserts; false for any other map.
bool valuesInPlace(RowMap &map, QString *(&values)[kColumnCount])
{
    if (map.size() != kColumnCount)
        return false;
    // A map of these keys walks them in one order for as long as the process runs: the
    // order of the last walk on this thread is tried first.
    thread_local int t_order[kColumnCount] = {};
    int at = 0;
    for (auto it = map.begin(); it != map.end(); ++it, ++at) {
        const int column = columnOfKey(it.key(), t_order[at]);
        if (column < 0 || values[column])
            return false;
        t_order[at] = column;
        values[column] = &it.value();
    }
    return true;
}

} // namespace

template <typename Value>
void SentenceEntity::fill(const Value &value)
{
    ID = value(kIdColumn);
    for (int c = 0; c < kTextCount; ++c)
        this->*kSentenceTextColumns[c].field = value(c + 1);
    bool ok = false;
    SUMMARY = value(kSummaryColumn).toInt(&ok, 10) == 1 && ok;
    marks = parseMarkList(value(kMarkListColumn));
}

void SentenceEntity::fromRow(const RowMap &row)
{
    fill([&row](int column) { return row.value(columnName(column)); });
}

SentenceEntity::ColumnPositions SentenceEntity::positionsIn(const QStringList &names)
{
    ColumnPositions positions;
    for (int c = 0; c <= kMarkListColumn; ++c)
        positions.at[c] = names.indexOf(columnName(c));
    return positions;
}

void SentenceEntity::fromValues(const ColumnPositions &positions, const QString *values)
{
    fill([&](int column) {
        const int at = positions.at[column];
        return at < 0 ? QString() : values[at];
    });
}

void SentenceEntity::toColumnMap(RowMap &map) const
{
    const QString summary = SUMMARY ? QStringLiteral("1") : QStringLiteral("0");
    // A map filled here before (an insert of many sentences reuses one) keeps its entries
    // and has their values overwritten, without a look-up per column.
    QString *values[kColumnCount] = {};
    if (!valuesInPlace(map, values)) {
        map.insert(kIdName, RECORDID + QLatin1Char('_') + SENTENCEID);
        for (const SentenceTextColumn &c : kSentenceTextColumns)
            map.insert(c.name, this->*c.field);
        map.insert(kSummaryName, summary);
        map.insert(kMarkListName, markListText(marks));
        return;
    }
    // The ID's text is rewritten in the room it has.
    QString &id = *values[kIdColumn];
    id.resize(0);
    id.append(RECORDID).append(QLatin1Char('_')).append(SENTENCEID);
    for (int c = 0; c < kTextCount; ++c)
        *values[c + 1] = this->*kSentenceTextColumns[c].field;
    *values[kSummaryColumn] = summary;
    *values[kMarkListColumn] = markListText(marks);
}

void SentenceEntity::toEditColumnMap(RowMap &map) const
{
    map.insert(QStringLiteral("CONTENT"), CONTENT);
    map.insert(QStringLiteral("STARTTIME"), STARTTIME);
    map.insert(QStringLiteral("ENDTIME"), ENDTIME);
    map.insert(QStringLiteral("WP"), WP);
    map.insert(QStringLiteral("PARAGRAPHID"), PARAGRAPHID);
    if (!ROLEID.isEmpty() || !ROLENAME.isEmpty()) {
        map.insert(QStringLiteral("ROLEID"), ROLEID);
        map.insert(QStringLiteral("ROLENAME"), ROLENAME);
    }
}

QString SentenceEntity::markListText(const QList<MarkIndex> &marks)
{
    if (marks.isEmpty())
        return QString();
    QString text = QStringLiteral("[");
    for (int i = 0; i < marks.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QStringLiteral("{\"begin_index\":%1,\"end_index\":%2}").arg(marks[i].begin).arg(marks[i].end);
    }
    text += QLatin1Char(']');
    return text;
}

QList<MarkIndex> SentenceEntity::parseMarkList(const QString &text)
{
    QList<MarkIndex> marks;
    if (text.isEmpty())
        return marks;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isNull())
        return marks;
    const QJsonArray array = doc.array();
    for (const QJsonValue &element : array) {
        const QJsonObject mark = element.toObject();
        marks.append(MarkIndex(mark.value(QStringLiteral("begin_index")).toInt(),
                               mark.value(QStringLiteral("end_index")).toInt()));
    }
    return marks;
}
