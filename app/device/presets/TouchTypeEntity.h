#pragma once

#include <QList>
#include <QString>

class ComboxBaseEntity;

// One gesture row of the earbuds' touch settings: the gesture of each side and the
// functions each side may be given. A side without functions is read-only.
// Sides: 0 left, 1 right, 2 both.
class TouchTypeEntity
{
public:
    enum Side { Left = 0, Right = 1, Both = 2 };

    void setTab(bool tab) { m_tab = tab; }
    void setShowInfo(const QString &showInfo) { m_showInfo = showInfo; }
    void setActionTypes(int left, int right);
    void setReadonly(bool left, bool right);

    // Offers a function on a side.
    void addFunction(int function, int side);
    // Removes every function of a side.
    void clearFunctions(int side);

    // Appends one new touch choice per function of the side (left for any side but 1 and
    // 2, nothing for 2); the caller owns them.
    void functionEntities(QList<ComboxBaseEntity *> &entities, int side) const;
    // The name of a read-only side's only function, else the empty text.
    QString readonlyFunctionName(int side) const;

    // For log lines, with the gestures' TouchKeyType key texts.
    QString toString() const;

    bool tab() const { return m_tab; }
    QString showInfo() const { return m_showInfo; }
    int leftActionType() const { return m_leftActionType; }
    bool leftReadonly() const { return m_leftReadonly; }
    QList<int> leftFunctions() const { return m_leftFunctions; }
    int rightActionType() const { return m_rightActionType; }
    bool rightReadonly() const { return m_rightReadonly; }
    QList<int> rightFunctions() const { return m_rightFunctions; }

private:
    void updateReadonly();

    bool m_tab = true;
    QString m_showInfo;
    int m_leftActionType = 0;
    bool m_leftReadonly = true;
    QList<int> m_leftFunctions;
    int m_rightActionType = 0;
    bool m_rightReadonly = true;
    QList<int> m_rightFunctions;
};
