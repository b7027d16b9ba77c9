#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// A layout that places its items left to right and starts a new line when the next item
// would pass the right edge; the first item of a line never wraps, however wide. Owns its
// items. A negative spacing means the style decides (the parent's style, the parent
// layout's spacing, or the items' own push-button spacing).
class BaseFlowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit BaseFlowLayout(int margin = -1, int hSpacing = -1, int vSpacing = -1, QWidget *parent = nullptr);
    ~BaseFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int horizontalSpacing() const;
    int verticalSpacing() const;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QLayoutItem *takeAt(int index) override;

private slots:
    // Places the items in rect (or only measures when testOnly); the height they need.
    int doLayout(const QRect &rect, bool testOnly) const;
    // -1 without a parent; else the parent widget's style metric or the parent layout's spacing.
    int smartSpacing(QStyle::PixelMetric pm) const;

private:
    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};
