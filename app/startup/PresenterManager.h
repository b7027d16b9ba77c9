#pragma once

#include "core/util/Singleton.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class IBasePresenter;
class QWidget;

// Creates every screen (a view and its presenter) on first demand by its view name,
// announces the new view to its parent screen, keeps the presenters under their names
// (it alone owns them), switches screens on request and relays data between views.
// The process-wide instance lives until exit; teardown deletes what it made while the
// application object still exists. GUI thread only.
class PresenterManager : public QObject
{
    Q_OBJECT
public:
    static PresenterManager *instance();
    ~PresenterManager() override;

    // Shows screen name inside screen parentname, creating what is missing; an empty
    // parentname shows name alone. An unknown name creates nothing.
    void switchView(QString name, QString parentname = QString());

    // Whether the screen is live (its presenter is held).
    bool isLive(const QString &name) const { return m_presenters.contains(name); }
    QStringList liveNames() const { return m_presenters.keys(); }
    // The presenter of a live screen, or null.
    IBasePresenter *presenter(const QString &name) const { return m_presenters.value(name); }
    // The view made for a screen's latest presenter, or null once it is gone.
    QWidget *view(const QString &name) const;

    // Deletes every presenter and the top-level views made here (the main window, the
    // caption window), leaving an empty table. Call before the application object goes.
    void teardown();

protected:
    // A completed sign-in posted here goes on to the main window's presenter and, while the
    // record list is live, to its presenter.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sg_exitApp();
    void deliverData(QString from, QString data);

public slots:
    void createPresenter(QString name);
    // Forgets a screen whose view is done and deletes its presenter later (the view may
    // be closing inside a call of that presenter). The view is not touched.
    void removeView(QString name);
    void exitApp(QString name);
    void ondeliverData(QString from, QString data);

private:
    friend class Singleton<PresenterManager>;
    PresenterManager();

    template <typename View, typename Presenter>
    struct Pair
    {
        View *view;
        Presenter *presenter;
    };
    // Makes a screen's view and presenter (connecting the view first when asked),
    // announces the view to its parent screen and stores the presenter.
    template <typename View, typename Presenter>
    Pair<View, Presenter> make(const QString &name, const QString &parentname,
                               const std::function<void(View *)> &beforePresenter = {});
    // Makes the common connections of a new presenter and stores it.
    void store(const QString &name, IBasePresenter *presenter, QWidget *view);
    // Has the parent's presenter announce the view; nothing when the parent is not live.
    void announce(const QString &parentname, void *view, const QString &name);

    QMap<QString, IBasePresenter *> m_presenters; // owned
    QMap<QString, QPointer<QWidget>> m_views;
    QList<QPointer<IBasePresenter>> m_removed; // deleted later, or by teardown
    QList<QPointer<QWidget>> m_madeViews;
};
