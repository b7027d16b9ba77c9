#pragma once

#include "ui/BasePopupDialog.h"

#include <QSize>
#include <QString>
#include <QVariant>

class HLabel;

// The earbud connection guide: three illustrated steps side by side, sized by the
// interface language. Closes itself when the earbuds connect.
class GuideVorxHelperDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit GuideVorxHelperDialog(QWidget *parent = nullptr);

    void getView() override;

    QString suffix() const { return m_suffix; }
    HLabel *titlePicture() const { return m_title; }
    HLabel *textPicture(int column) const { return m_texts[column]; }

private:
    void onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue);

    QString m_suffix;
    HLabel *m_title = nullptr;
    HLabel *m_texts[3] = {};
};
