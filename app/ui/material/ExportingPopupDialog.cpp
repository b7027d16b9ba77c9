/*
 * Shows a progress bar that is moved from outside through onExportProgress, and turns closing into
 * a cancel request for the id given by setRecordId. The first getView builds the widgets; later
 * calls only reset the bar. The id should be set before the dialog can be closed, since
 * sg_exportCancel carries whatever is stored then.
 */
#include "ui/material/ExportingPopupDialog.h"

#include "ui/HLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>

ExportingPopupDialog::ExportingPopupDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("ExportingPopupDialog"));
    root->setFixedSize(400, 128);
}

void ExportingPopupDialog::setRecordId(QString id)
{
    m_id = std::move(id);
}

void ExportingPopupDialog::getView()
{
    if (m_built) {
        // The last export may have left another maximum, so the range is restored along with the
        // value.
        m_bar->setMaximum(100);
        m_bar->setValue(0);
        return;
    }
    m_built = true;
    auto *row = new QHBoxLayout(root);
    row->setSpacing(8);
    row->setContentsMargins(24, 24, 24, 24);
    auto *picture = new HLabel(root);
    picture->setFixedSize(80, 80);
    picture->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    picture->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_material_exporting_white_nor.png")));
    row->addWidget(picture);
    auto *column = new QVBoxLayout;
    column->setSpacing(16);
    column->setContentsMargins(0, 16, 32, 16);
    auto *title = new QLabel(tr("Exporting..."), root);
    title->setFixedHeight(22);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    m_bar = new QProgressBar(root);
    m_bar->setObjectName(QStringLiteral("exportProgress"));
    m_bar->setFixedHeight(10);
    m_bar->setTextVisible(false);
    m_bar->setOrientation(Qt::Horizontal);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setStyleSheet(
        QStringLiteral("QProgressBar{background: #EEEEEE;border-radius: 5px;border-style:outset;border: "
                       "0px;}QProgressBar::chunk{background-color:#086DE6;border-radius: 3px;margin:2px;}"));
    column->addWidget(m_bar);
    row->addLayout(column, 1);
}

void ExportingPopupDialog::onExportProgress(QString, ushort max, ushort percent)
{
    // The bar exists only after the first getView; progress that arrives earlier is dropped.
    if (!m_bar)
        return;
    // The maximum must come first, because QProgressBar ignores a value above its range: at 0 to
    // 100, a report of 150 out of 200 would otherwise be lost.
    m_bar->setMaximum(max);
    m_bar->setValue(percent);
}

void ExportingPopupDialog::closePop()
{
    hide();
    emit sg_exportCancel(m_id);
}
