#pragma once

#include <QString>

// The interface every screen's view implements, second to its widget class. load is a
// method of the view; the other four are the view's Qt signals (the view declares them
// again under signals:, so its meta-object provides their bodies), which presenters and
// the presenter manager reach by name through the view's QObject. Views are never
// deleted through this interface.
class IBaseView
{
public:
    // Builds the view on first use, then shows or refreshes it.
    virtual void load() = 0;
    virtual void onShow() = 0;
    virtual void onHide() = 0;
    // The view is done; name is its own view name.
    virtual void onClose(QString name) = 0;
    // Asks for a switch to the screen name inside the screen parentname.
    virtual void onSwitch(QString name, QString parentname = QString()) = 0;

protected:
    ~IBaseView() = default;
};
