#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QStyledItemDelegate>
#include <QTimer>

// The item delegate of the record list: as the styled one, except in two costs that grow with
// a long list. It places a row's widget without asking the style each time: the view places
// every row widget whenever its rows change, and all rows share one size and one set of
// options, so the style's inset of the first widget at a size holds for every other. And a row
// widget the view lets go (hidden by then) is deleted a batch at a time in the background, not
// all in the next turn of the event loop. Owned by its list; GUI thread only.
class RecordRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit RecordRowDelegate(QObject *parent = nullptr);

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    // Deletes a hidden row widget in the background, as one the view let go.
    void release(QWidget *row) const;

    // Released row widgets not yet deleted.
    int releasedCount() const;

    static constexpr int DeletedPerTurn = 20;
    static constexpr int DeleteIntervalMs = 30;

private:
    void deleteSome();

    mutable QSize m_size;
    mutable QMargins m_inset;
    mutable QList<QPointer<QWidget>> m_released;
    mutable QTimer m_reaper;
};
