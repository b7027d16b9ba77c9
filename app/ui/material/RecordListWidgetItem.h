#pragma once

#include "store/entity/RecordEntity.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class HLabel;
class QLabel;

// One row of the record list: a record's title and duration, its preview text, day,
// place and kind, with the search keyword highlighted and the texts elided to the row's
// width again on every resize. Recorded or cloud text reaches rich text only escaped,
// around the highlight. Created by the record list as an item widget; GUI thread only.
class RecordListWidgetItem : public QWidget
{
    Q_OBJECT
public:
    explicit RecordListWidgetItem(QWidget *parent = nullptr);

    // Fills the row; the latest record and keyword are also the ones a resize lays out again.
    void setRecord(RecordEntity entity, QString keyword);
    void setSelectedLook();
    void setNormalLook();

    QSize sizeHint() const override;

    // The duration text of d milliseconds: hours and minutes, "1 minute" below one minute.
    static QString durationText(qint64 durationMs);
    // The day text of a creation time (ms since the epoch) as seen at now, both local time.
    static QString dayText(qint64 createMs, const QDateTime &now);
    // The text as rich text with its first case-sensitive occurrence of keyword in the
    // highlight span, every fragment escaped; empty when keyword is empty or not found.
    static QString highlighted(const QString &text, const QString &keyword);

    // Where the day texts take "now" from; null restores the system clock.
    static void setClock(std::function<QDateTime()> now);

signals:
    void sg_resize();

protected:
    bool event(QEvent *event) override;
    // Shortens the texts again when the title's or preview's font changes (the bold title of
    // a selected row is wider).
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Look { Normal, Hover, Selected };

    void layoutTexts();
    void applyLook(Look look);
    // Shows the text, highlighted when the keyword occurs in it, else as plain text.
    static void showText(QLabel *label, const QString &text, const QString &keyword);
    static QDateTime now();

    bool m_selected = false;
    // The look the labels show; a new row's styles look normal.
    Look m_look = Look::Normal;
    bool m_hasRecord = false;
    RecordEntity m_record;
    QString m_keyword;
    QLabel *m_title = nullptr;
    QLabel *m_duration = nullptr;
    QLabel *m_content = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_address = nullptr;
    HLabel *m_typeIcon = nullptr;
};
