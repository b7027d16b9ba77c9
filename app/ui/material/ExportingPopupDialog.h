#pragma once

#include "ui/BasePopupDialog.h"

#include <QString>

class QProgressBar;

// The export's progress. Reused: every showing starts the bar at 0 of 100. A user's close
// (close icon, press outside, Escape) hides it and emits sg_exportCancel with the record id;
// the owner's hide() at the end of an export emits nothing. GUI thread only.
class ExportingPopupDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit ExportingPopupDialog(QWidget *parent = nullptr);

    void getView() override;
    QString recordId() const { return m_id; }

signals:
    void sg_exportCancel(QString id);

public slots:
    void setRecordId(QString id);
    // The id is not compared: any progress moves the bar.
    void onExportProgress(QString id, ushort max, ushort percent);
    void closePop() override;

private:
    QString m_id;
    bool m_built = false;
    QProgressBar *m_bar = nullptr;
};
