/*
 * Edits one name and reports it, without storing it or closing itself afterwards. Each change of
 * the text runs onTextChanged, which restyles the entry and switches Done on or off. That
 * restyling disturbs the hint colour, so an event filter on the entry calls keepHintColour to put
 * it back. The name leaves by two routes, the Done button and the Return key, and both end in
 * sg_modifyName.
 */
#include "ui/setting/ModifyNameDialog.h"

#include "ui/FocusQLineEdit.h"
#include "ui/Toast.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

const char kModifyNameEmpty[] =
    "border:1px solid #dfdfdf;color: #CCCCCC;background: #eeeeee;border-radius:6px;";
const char kModifyNameFilled[] =
    "border:1px solid #dfdfdf;color: #111111;background: #eeeeee;border-radius:6px;";
// The selectors match the object name "phone-submit", so renaming the button would silently drop
// both of its styles.
const char kModifyNameDoneOn[] =
    "QPushButton#phone-submit{background: #086DE6;padding: 0px 10px;border: 0.5px solid #0764D4;border-radius: "
    "6px;color: #EEEEEE;}QPushButton#phone-submit:hover{background: #4F9AF6;}QPushButton#phone-submit:pressed"
    "{background: #086DE6;}";
const char kModifyNameDoneOff[] =
    "QPushButton#phone-submit{background: #4F9AF6;padding: 0px 10px;border: 0.5px solid #498EE3;border-radius: "
    "6px;color: rgba(244, 244, 244, 0.24);}QPushButton#phone-submit:hover{background: #4F9AF6;}";

const QColor kModifyNameHint(153, 153, 153);

} // namespace

ModifyNameDialog::ModifyNameDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("ModifyNameDialog"));
    root->setFixedSize(400, 200);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(16);
    column->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(tr("Modify nickname"), root);
    title->setFixedHeight(32);
    title->setProperty("class", "t_18_m");
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);

    m_nameEdit = new FocusQLineEdit(root);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    // The limit also holds for setName: a longer name is cut to its first 30 characters.
    m_nameEdit->setMaxLength(30);
    m_nameEdit->setFixedHeight(40);
    m_nameEdit->setProperty("class", "t_14");
    column->addWidget(m_nameEdit);
    // with the layout's spacing 32 px above the buttons
    column->addSpacing(16);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    auto *cancel = new QPushButton(tr("Cancel"), root);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFixedHeight(32);
    cancel->setProperty("class", "t_13");
    cancel->setAutoDefault(false);
    cancel->setStyleSheet(QStringLiteral(
        "QPushButton{padding: 7px 12px;background: rgba(0, 0, 0, 0);color:#111111;border: 0.5px solid rgba(0, 0, 0, "
        "0.12);border-radius: 6px;}QPushButton:hover{background: rgba(0, 0, 0, 0.08);}QPushButton:pressed{background: "
        "rgba(0, 0, 0, 0.08);}"));
    m_doneButton = new QPushButton(tr("Done"), root);
    m_doneButton->setObjectName(QStringLiteral("phone-submit"));
    m_doneButton->setFixedHeight(32);
    m_doneButton->setProperty("class", "t_13");
    m_doneButton->setAutoDefault(false);
    m_doneButton->setDefault(true);
    row->addStretch();
    row->addWidget(cancel);
    row->addSpacing(16);
    row->addWidget(m_doneButton);
    column->addLayout(row);
    // The entry starts empty and textChanged has not fired, so the empty state is applied by hand.
    // Without this Done would start enabled and unstyled. It has to follow the creation of both
    // widgets, as onTextChanged uses them.
    onTextChanged(QString());
    // Called directly because the filter that reacts to palette changes is installed one line
    // later.
    keepHintColour();
    m_nameEdit->installEventFilter(this);

    connect(m_nameEdit, &QLineEdit::textChanged, this, &ModifyNameDialog::onTextChanged);
    connect(cancel, &QPushButton::clicked, this, &ModifyNameDialog::closePop);
    // No check for an empty name is needed on this route, since Done is disabled while the entry
    // is empty.
    connect(m_doneButton, &QPushButton::clicked, this, [this] { emit sg_modifyName(m_nameEdit->text()); });
}

void ModifyNameDialog::setName(QString name)
{
    // Runs onTextChanged through textChanged if the text differs; with the same text no signal
    // comes, and the look already fits.
    m_nameEdit->setText(name);
}

void ModifyNameDialog::getView()
{
    m_nameEdit->setFocus();
    m_nameEdit->selectAll();
}

void ModifyNameDialog::closePop()
{
    hide();
    emit sg_onclosePop();
}

void ModifyNameDialog::keyPressEvent(QKeyEvent *event)
{
    // Key_Enter is the key of the number pad. This route does not pass through the Done button, so
    // it checks for an empty name itself and answers with a toast.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_nameEdit->text().isEmpty())
            Toast::instance()->show(2, tr("The name cannot be empty."));
        else
            emit sg_modifyName(m_nameEdit->text());
    }
    QWidget::keyPressEvent(event);
}

bool ModifyNameDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameEdit && event->type() == QEvent::PaletteChange)
        keepHintColour();
    // The event is still handed on, so the entry gets its palette change as usual.
    return BasePopupDialog::eventFilter(watched, event);
}

void ModifyNameDialog::keepHintColour()
{
    // Each polish by a style sheet derives the hint's colour from the text's again.
    QPalette palette = m_nameEdit->palette();
    // This check ends a loop: setPalette below causes another PaletteChange, which comes back here
    // through eventFilter, finds the colour in place and stops.
    if (palette.color(QPalette::PlaceholderText) == kModifyNameHint)
        return;
    palette.setColor(QPalette::PlaceholderText, kModifyNameHint);
    m_nameEdit->setPalette(palette);
}

void ModifyNameDialog::onTextChanged(const QString &text)
{
    // Typing "A" into the empty entry gives filled = true: dark text and an enabled Done. Deleting
    // it again gives the grey text and a disabled Done.
    const bool filled = !text.isEmpty();
    m_nameEdit->setStyleSheet(QLatin1String(filled ? kModifyNameFilled : kModifyNameEmpty));
    m_doneButton->setEnabled(filled);
    m_doneButton->setStyleSheet(QLatin1String(filled ? kModifyNameDoneOn : kModifyNameDoneOff));
}
