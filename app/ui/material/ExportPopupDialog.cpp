/*
 * Lets the user pick an export type and a target folder, and hands both over in sg_export; the
 * export itself happens elsewhere. getView settles the starting folder on every call but builds
 * the widgets only on the first. After that, select and showFolder bring the widgets in line with
 * m_exportType and m_folder, which hold the actual choice. As closing only hides the dialog, both
 * survive until it is shown again.
 */
#include "ui/material/ExportPopupDialog.h"

#include "config/ConfigModel.h"
#include "core/paths/SystemConfig.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/material/PopupButtonStyles.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QLabel>

namespace {

// One chooser shared by all export dialogs, created on first use. While it is empty, changeFolder
// falls back to the Qt directory dialog.
ExportPopupDialog::FolderChooser &exportFolderChooser()
{
    static ExportPopupDialog::FolderChooser chooser;
    return chooser;
}

bool exportDialogJapanese()
{
    return ConfigModel::instance()->appConfig().language == QLatin1String("JA");
}

QLabel *exportDialogCaption(const QString &text, QWidget *parent)
{
    auto *caption = new QLabel(text, parent);
    caption->setFixedHeight(20);
    caption->setProperty("class", QStringLiteral("t_14"));
    caption->setStyleSheet(QStringLiteral("color: #555555;"));
    return caption;
}

} // namespace

ExportPopupDialog::ExportPopupDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("ExportPopupDialog"));
}

void ExportPopupDialog::setFolderChooser(FolderChooser chooser)
{
    exportFolderChooser() = std::move(chooser);
}

void ExportPopupDialog::getView()
{
    // The folder is tried in order: the one this dialog already holds, the one remembered in the
    // settings, the download folder. This comes before the built check, so a reused dialog that
    // still has no folder looks again.
    if (m_folder.isEmpty())
        m_folder = SystemConfig::cacheLastDownloadPath();
    if (m_folder.isEmpty())
        m_folder = SystemConfig::downloadPath();
    if (m_built)
        return;
    m_built = true;
    const bool japanese = exportDialogJapanese();
    root->setFixedSize(japanese ? 600 : 400, 296);

    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);
    auto *title = new QLabel(tr("Export"), root);
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addSpacing(21);
    column->addWidget(exportDialogCaption(tr("Export file"), root));
    column->addSpacing(8);

    auto *options = new QHBoxLayout;
    options->setSpacing(16);
    options->setContentsMargins(0, 0, 0, 0);
    const QStringList texts{tr("Audio + text"), tr("Audio"), tr("Text")};
    // The index is the export type that sg_export carries: 0 audio and text, 1 audio, 2 text. The
    // order of the texts, of m_radios and of the names in confirm must therefore stay the same.
    for (int i = 0; i < texts.size(); ++i) {
        auto *option = new ClickWidget(root);
        option->setObjectName(QStringLiteral("exportOption%1").arg(i));
        option->setFixedHeight(36);
        option->setStyleSheet(QStringLiteral("ClickWidget{background: #DBDBDB;border-radius: 8px;}"));
        auto *line = new QHBoxLayout(option);
        line->setSpacing(0);
        // 8 px beside the ends rather than 12: with 12 the three options cannot hold
        // "Audio + text" in the panel's 352 px.
        line->setContentsMargins(8, 6, 8, 6);
        auto *radio = new HLabel(option);
        radio->setObjectName(QStringLiteral("exportRadio"));
        radio->setFixedSize(24, 24);
        radio->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
        line->addWidget(radio);
        line->addSpacing(8);
        auto *text = new QLabel(texts.at(i), option);
        text->setProperty("class", QStringLiteral("t_14"));
        text->setStyleSheet(QStringLiteral("color: #111111;"));
        line->addWidget(text);
        options->addWidget(option);
        m_radios << radio;
        // The index is captured by value, since the loop variable is gone when the click arrives.
        connect(option, &ClickWidget::clicked, this, [this, i] { select(ushort(i)); });
    }
    column->addLayout(options);
    column->addSpacing(16);
    column->addWidget(exportDialogCaption(tr("Export to"), root));
    column->addSpacing(8);

    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folderRow->setContentsMargins(0, 0, 0, 0);
    m_folderLabel = new QLabel(root);
    m_folderLabel->setObjectName(QStringLiteral("exportFolder"));
    // A folder name may contain characters that look like markup; plain text shows them as they
    // are.
    m_folderLabel->setTextFormat(Qt::PlainText);
    m_folderLabel->setProperty("class", QStringLiteral("t_14"));
    m_folderLabel->setContentsMargins(12, 6, 0, 6);
    // The 200 px that the Japanese panel is wider all go to this label, so both layouts keep 88 px
    // of the row for the gap and the "Change" button: 552 - 464 and 352 - 264.
    m_folderLabel->setFixedSize(japanese ? 464 : 264, 32);
    m_folderLabel->setStyleSheet(QStringLiteral("QLabel{background: #CCCCCC;border-radius: 8px;color: #111111}"));
    folderRow->addWidget(m_folderLabel);
    folderRow->addStretch();
    auto *change = new ClickLabel(root);
    change->setObjectName(QStringLiteral("exportChange"));
    change->setText(tr("Change"));
    change->setAlignment(Qt::AlignCenter);
    change->setProperty("class", QStringLiteral("t_13"));
    change->setContentsMargins(12, 7, 12, 7);
    change->setMinimumWidth(50);
    change->setFixedHeight(32);
    change->setStyleSheet(QStringLiteral("QLabel{background: #111111;border-radius: 8px;color: #EEEEEE}"));
    folderRow->addWidget(change);
    column->addLayout(folderRow);
    column->addSpacing(32);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    ClickLabel *cancel = PopupButtonStyles::label(tr("Cancel"), PopupButtonStyles::Grey, root);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setMinimumWidth(50);
    ClickLabel *ok = PopupButtonStyles::label(tr("OK"), PopupButtonStyles::Blue, root);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setMinimumWidth(50);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addSpacing(16);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    connect(change, &ClickLabel::clicked, this, &ExportPopupDialog::changeFolder);
    connect(cancel, &ClickLabel::clicked, this, &ExportPopupDialog::closePop);
    connect(ok, &ClickLabel::clicked, this, &ExportPopupDialog::confirm);
    // Both calls need the radios and the folder label, so they come after the building.
    select(m_exportType);
    showFolder();
}

// Repaints every radio instead of tracking the previous one, so exactly the one whose index equals
// the type ends up selected. It is used for clicks and for the initial state alike.
void ExportPopupDialog::select(ushort type)
{
    m_exportType = type;
    for (int i = 0; i < m_radios.size(); ++i) {
        const bool chosen = i == type;
        m_radios.at(i)->setPixmap(QPixmap(chosen ? QStringLiteral(":/img/Resources/image/ic_radiobutton_s.png")
                                                 : QStringLiteral(":/img/Resources/image/ic_radiobutton_n.png")));
        m_radios.at(i)->setEnabled(chosen);
    }
}

// The folder is remembered here and not in confirm, so the next dialog starts from it even if this
// one is cancelled.
void ExportPopupDialog::changeFolder()
{
    const FolderChooser &chooser = exportFolderChooser();
    const QString caption = tr("Select a directory");
    const QString folder = chooser
                               ? chooser(this, caption, m_folder)
                               : QFileDialog::getExistingDirectory(this, caption, m_folder, QFileDialog::ShowDirsOnly);
    // An empty result means the chooser was cancelled; the current folder then stays.
    if (!folder.isEmpty()) {
        m_folder = folder;
        SystemConfig::setCacheLastDownloadPath(folder);
    }
    showFolder();
}

// Only the label gets the shortened path; m_folder and the tooltip keep the full one, so an export
// never uses the elided text. With the 264 px label and its left margin of 12, the path has 252
// px.
void ExportPopupDialog::showFolder()
{
    if (!m_folderLabel)
        return;
    // The style sheet's text class sets the font that the label will show.
    m_folderLabel->ensurePolished();
    const QMargins margins = m_folderLabel->contentsMargins();
    const int room = m_folderLabel->width() - margins.left() - margins.right();
    m_folderLabel->setText(m_folderLabel->fontMetrics().elidedText(m_folder, Qt::ElideRight, room));
    m_folderLabel->setToolTip(m_folder);
}

// Hides the dialog before sg_export, so a directly connected slot can open its own popup without
// this one still showing. The members can be read after closePop because this class's override
// does not delete the dialog.
void ExportPopupDialog::confirm()
{
    emit sg_confirmBase();
    // The event carries these fixed names whatever the interface language is. They are looked up
    // by export type, and a type above 2 would be reported as the first entry.
    static const char *const methods[] = {"音频+文本", "仅音频", "仅文本"};
    OpcodeManager::instance()->addEvent(
        QStringLiteral("K0022"),
        {{QStringLiteral("method"), QString::fromUtf8(methods[m_exportType < 3 ? m_exportType : 0])}});
    closePop();
    emit sg_export(m_folder, m_exportType);
}

// Replaces the base behaviour for cancelling and confirming alike, which is what keeps the object
// and its choices alive for the next showing.
void ExportPopupDialog::closePop()
{
    hide();
}
