#pragma once

#include "device/beans/AttrBean.h"

#include <QList>

// Deletes the beans of one report, whichever way its handler leaves. A handler that keeps
// a bean takes it out of the list first.
class BeanListGuard
{
public:
    explicit BeanListGuard(QList<AttrBean *> &beans) : m_beans(beans) {}
    ~BeanListGuard()
    {
        qDeleteAll(m_beans);
        m_beans.clear();
    }
    BeanListGuard(const BeanListGuard &) = delete;
    BeanListGuard &operator=(const BeanListGuard &) = delete;

private:
    QList<AttrBean *> &m_beans;
};

// The first bean of a report as the class its command id calls for, or null when the
// report has none or its first bean is of another class.
template <typename Bean>
Bean *firstBean(const QList<AttrBean *> &beans)
{
    return beans.isEmpty() ? nullptr : dynamic_cast<Bean *>(beans.first());
}
