#pragma once

#include "ui/BasePopupDialog.h"

#include <QList>
#include <QString>

#include <functional>

class ClickWidget;
class HLabel;
class QLabel;

// Asks what to export (audio and text, audio, text) and where to. The folder starts as
// the one chosen last, else the download folder; a folder picked with "Change" is
// remembered at once. OK hides the dialog and emits sg_export; Return exports nothing.
// Hidden, not deleted, whichever way it is left. GUI thread only.
class ExportPopupDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    // Asks for a folder: (parent, caption, starting folder) -> the folder, empty when cancelled.
    using FolderChooser = std::function<QString(QWidget *, const QString &, const QString &)>;

    explicit ExportPopupDialog(QWidget *parent = nullptr);

    void getView() override;

    ushort exportType() const { return m_exportType; }
    QString exportFolder() const { return m_folder; }

    // Replaces the folder chooser of every export dialog; an empty one restores the platform's.
    static void setFolderChooser(FolderChooser chooser);

signals:
    void sg_export(QString dir, ushort exporttype);

public slots:
    void closePop() override;

private:
    void select(ushort type);
    void changeFolder();
    void showFolder();
    void confirm();

    ushort m_exportType = 0;
    QString m_folder;
    bool m_built = false;
    QList<HLabel *> m_radios;
    QLabel *m_folderLabel = nullptr;
};
