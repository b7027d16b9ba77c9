#pragma once

#include <QObject>
#include <QString>

class IBaseView;

// The base of every presenter. A presenter joins its view (which it does not own and
// never deletes) to the presenter manager: the view's switch requests leave through
// onSwitch, the manager's loads arrive through loadView and loadSubView. GUI thread only.
class IBasePresenter : public QObject
{
    Q_OBJECT
public:
    explicit IBasePresenter(IBaseView *view);

public slots:
    virtual void loadView() = 0;
    virtual void switchView(QString name, QString parentname = QString()) = 0;
    // Brings a child page of the view forward; nothing by default.
    virtual void loadSubView(QString name);

signals:
    void onSwitch(QString name, QString parentname = QString());
    void onAddSubView(void *view, QString subname);
    void sg_exitApp();

protected:
    // The view's QObject, reached from its interface.
    static QObject *viewObject(IBaseView *view);
    // Connects the view's onSwitch signal to this presenter's switchView slot.
    void connectViewSwitch();

    IBaseView *m_baseView; // not owned
};
