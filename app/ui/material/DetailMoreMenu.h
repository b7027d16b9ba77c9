#pragma once

#include <QMenu>
#include <QString>

class QAction;

// The detail screen's "more" drop-down: speakers, translation, moving to a group, the page
// width and deletion. It only reports the choice; setRecordId greys out what the record
// cannot use. Made anew for every opening. GUI thread only.
class DetailMoreMenu : public QMenu
{
    Q_OBJECT
public:
    explicit DetailMoreMenu(QWidget *parent = nullptr);

    void setRecordId(QString id);

    QAction *roleAction() const { return m_role; }
    QAction *translateAction() const { return m_translate; }
    QMenu *pageWidthMenu() const { return m_pageWidth; }

signals:
    void sg_materialWidthChange(int type);
    void sg_role();
    void sg_trans2F();
    void sg_changeCategory();
    void sg_delete();

private:
    void buildPageWidthMenu();
    void addDeleteEntry();
    void chooseWidth(int type);

    QAction *m_role = nullptr;
    QAction *m_translate = nullptr;
    QMenu *m_pageWidth = nullptr;
};
