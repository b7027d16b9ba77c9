#pragma once

#include <QList>
#include <QtAlgorithms>

// Removes and returns the entity at index, deleting every other entity of the list.
template <typename T>
T *takeOneDeleteRest(QList<T *> &list, int index)
{
    T *kept = list.takeAt(index);
    qDeleteAll(list);
    list.clear();
    return kept;
}
