#pragma once

#include <QList>
#include <QMenu>

class ComboxBaseEntity;
class QListWidget;
class QListWidgetItem;

// The drop-down list shown in place of a combo box's pop-up: one 32 px row per option,
// a check mark at the right end of the current one, rounded corners. Reports the row the
// user clicks by index and hides; also hides when it loses activation. The options are
// the caller's, who keeps them alive while the menu shows them. GUI thread only.
class NormalComboxListMenu : public QMenu
{
    Q_OBJECT
public:
    explicit NormalComboxListMenu(QWidget *parent = nullptr);

    // Builds the rows once; the height that fits them all, count x 32 + 8.
    int initWidget(const QList<ComboxBaseEntity *> &options, const ComboxBaseEntity *current);
    // Makes current every row with that text (the last one wins).
    void setCurrentText(const QString &text);
    // Moves the check mark to the rows named like the option.
    void setCheckedItem(const ComboxBaseEntity *option);

    QListWidget *listWidget() const { return m_list; }

signals:
    void normalComboxListItemSelected(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onItemClick(QListWidgetItem *item);

private:
    QListWidget *m_list = nullptr;
    QList<ComboxBaseEntity *> m_options; // not owned
};
