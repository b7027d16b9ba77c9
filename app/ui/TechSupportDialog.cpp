/*
 * Builds a fixed-size form and wires it with lambdas. An edit in either text field works out one
 * enable signal, which drives the state and colours of the Send label; a click on Send passes the
 * form's values to the opener and closes the pop-up. The values are not copied into members: they
 * stay in the widgets and are read when needed.
 */
#include "ui/TechSupportDialog.h"

#include "ui/ClickLabel.h"
#include "ui/HLabel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QTextBoundaryFinder>
#include <QTextEdit>

namespace {

const char kTechSupportSendOn[] =
    "ClickLabel{color: #F4F4F4;background: #086DE6;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
    "6px;border-style:outset;}ClickLabel:hover{color: #F4F4F4;background: #4F9AF6;border: 0.5px solid rgba(0, 0, "
    "0, 0.08);border-radius: 6px;border-style:outset;}";
// Both rules carry the same colours, so a disabled Send shows no reaction to the pointer.
const char kTechSupportSendOff[] =
    "ClickLabel{color: #F4F4F4;background: #4F9AF6;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
    "6px;border-style:outset;}ClickLabel:hover{color: #F4F4F4;background: #4F9AF6;border: 0.5px solid rgba(0, 0, "
    "0, 0.08);border-radius: 6px;border-style:outset;}";
const char kTechSupportContactPattern[] = "^[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$";

QLabel *techSupportCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedHeight(32);
    label->setProperty("class", "t_14");
    label->setStyleSheet(QStringLiteral("color: #333333;"));
    return label;
}

} // namespace

TechSupportDialog::TechSupportDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("TechSupportDialog"));
    initWidget();
}

void TechSupportDialog::getView() {}

void TechSupportDialog::initWidget()
{
    // A second run would try to give root another layout and would connect everything twice.
    if (m_bInit)
        return;
    m_bInit = true;
    // The column's 24 px margins leave 352 by 320. In width, a 269 px field and the 8 px spacing
    // leave 75 px for a caption. In height, the log row (24 + 12), Send (32) and two gaps of 24
    // take 116, which leaves 204 for the group with the title and both fields.
    root->setFixedSize(400, 368);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(24);
    column->setContentsMargins(24, 24, 24, 24);

    auto *group = new QVBoxLayout;
    group->setSpacing(8);
    group->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(tr("Technical Support"), root);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(32);
    title->setProperty("class", "t_18_m");
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    group->addWidget(title);

    auto *descriptionRow = new QHBoxLayout;
    descriptionRow->setSpacing(8);
    descriptionRow->setContentsMargins(0, 0, 0, 0);
    auto *description = new QTextEdit(root);
    description->setObjectName(QStringLiteral("description"));
    description->setFixedWidth(269);
    description->setPlaceholderText(tr("Please describe the problem you encountered todo"));
    description->setLineWrapMode(QTextEdit::WidgetWidth);
    // Pasted formatting is dropped, so the user sees the same plain text that is sent.
    description->setAcceptRichText(false);
    description->setProperty("class", "t_14");
    description->setStyleSheet(
        QStringLiteral("QTextEdit{padding:10px 12px; color: #111111;background: #EEEEEE;border: 0.5px solid rgba(0, "
                       "0, 0, 0.12);border-radius: 6px;border-style:outset;}"));
    // Aligned to the top, so the caption stands beside the first line of the much taller text box.
    descriptionRow->addWidget(techSupportCaption(tr("Descript:"), root), 0, Qt::AlignLeft | Qt::AlignTop);
    descriptionRow->addWidget(description, 0, Qt::AlignRight | Qt::AlignVCenter);
    group->addLayout(descriptionRow);

    auto *contactRow = new QHBoxLayout;
    contactRow->setSpacing(8);
    contactRow->setContentsMargins(0, 0, 0, 0);
    auto *contact = new QLineEdit(root);
    contact->setObjectName(QStringLiteral("contact"));
    contact->setMaxLength(50);
    contact->setFixedWidth(269);
    contact->setPlaceholderText(tr("Please enter your email address"));
    contact->setProperty("class", "t_14");
    contact->setStyleSheet(
        QStringLiteral("QLineEdit{padding:10px 12px;color: #111111;background: #EEEEEE;border: 0.5px solid rgba(0, 0, "
                       "0, 0.12);border-radius: 6px;border-style:outset;}"));
    // setValidator does not take ownership; with the field as its parent the validator is deleted
    // along with it.
    contact->setValidator(
        new QRegExpValidator(QRegExp(QString::fromLatin1(kTechSupportContactPattern)), contact));
    contactRow->addWidget(techSupportCaption(tr("Contact:"), root));
    contactRow->addWidget(contact, 0, Qt::AlignRight | Qt::AlignVCenter);
    group->addLayout(contactRow);
    column->addLayout(group);

    auto *logRow = new QHBoxLayout;
    logRow->setSpacing(8);
    logRow->setContentsMargins(2, 6, 2, 6);
    auto *sendLog = new QCheckBox(root);
    sendLog->setObjectName(QStringLiteral("sendLog"));
    sendLog->setChecked(true);
    sendLog->setFixedSize(24, 24);
    sendLog->setStyleSheet(QStringLiteral(
        "QCheckBox::indicator {width: 20px; height: 20px;}QCheckBox::indicator:unchecked {border-image: "
        "url(:/img/Resources/image/ic_check_nor.png) 0 0 0 0 stretch stretch}QCheckBox::indicator:checked "
        "{border-image: url(:/img/Resources/image/ic_check_sel.png) 0 0 0 0 stretch stretch}"));
    auto *sendLogText = new QLabel(tr("Send log"), root);
    sendLogText->setFixedHeight(20);
    sendLogText->setProperty("class", "t_14");
    sendLogText->setStyleSheet(QStringLiteral("QLabel{color: #111111;}"));
    auto *info = new HLabel(root);
    info->setObjectName(QStringLiteral("logTip"));
    info->setFixedSize(24, 24);
    info->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/memship/memship_tip.png")));
    info->setStyleSheet(
        QStringLiteral("HLabel{background:transparent;border-radius:4;border:0px}HLabel:hover{background: #CCCCCC}"));
    info->setToolTip(tr("Sending logs is convenient for us to better troubleshoot and solve your problems. We will "
                        "use the information you provide in accordance with the Privacy Policy and the User "
                        "Service Agreement."));
    logRow->addWidget(sendLog, 0, Qt::AlignVCenter);
    logRow->addWidget(sendLogText, 0, Qt::AlignVCenter);
    logRow->addWidget(info, 0, Qt::AlignVCenter);
    // Takes the spare width, which keeps the box, its text and the info icon together on the left.
    logRow->addStretch(1);
    column->addLayout(logRow);

    auto *send = new ClickLabel(root);
    send->setObjectName(QStringLiteral("send"));
    send->setText(tr("Send"));
    send->setProperty("class", "t_13");
    send->setFixedSize(50, 32);
    send->setAlignment(Qt::AlignCenter);
    // Both fields start empty and no textChanged has fired yet, so the disabled state and its
    // colours are set by hand here.
    send->setEnabled(false);
    send->setStyleSheet(QString::fromLatin1(kTechSupportSendOff));
    column->addWidget(send, 0, Qt::AlignRight | Qt::AlignVCenter);

    // State and style sheet change together in this one place; the two text handlers only emit the
    // signal.
    connect(this, &TechSupportDialog::sg_sendEnable, send, [send](bool enable) {
        send->setEnabled(enable);
        send->setStyleSheet(QString::fromLatin1(enable ? kTechSupportSendOn : kTechSupportSendOff));
    });
    connect(description, &QTextEdit::textChanged, this, [this, description, contact] {
        const QString text = description->toPlainText();
        if (text.size() > MaxDescription) {
            // Cut where a character ends: never between the halves of a surrogate pair or
            // before a combining mark. Replacing the text signals again, with the cut text;
            // the cursor goes to its end.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
            // The limit counts UTF-16 units, not characters. With 3001 units ending in an emoji of
            // two units, position 3000 falls between its halves, so the finder steps back to 2999
            // and the whole emoji goes. qMax covers the -1 the finder reports when it has no
            // position.
            characters.setPosition(MaxDescription);
            if (!characters.isAtBoundary())
                characters.toPreviousBoundary();
            description->setPlainText(text.left(qMax(0, characters.position())));
            description->moveCursor(QTextCursor::End);
            // The nested signal from setPlainText has already emitted the enable state for the cut
            // text; going on would use the old, long text.
            return;
        }
        emit sg_sendEnable(!text.isEmpty() && !contact->text().isEmpty());
    });
    // Counterpart of the handler above: each one checks its own new text and reads the other
    // field, so the order of filling them does not matter.
    connect(contact, &QLineEdit::textChanged, this, [this, description](const QString &text) {
        emit sg_sendEnable(!text.isEmpty() && !description->toPlainText().isEmpty());
    });
    // The signal goes out before closePop, so a directly connected opener runs before closing
    // starts. Only the description is trimmed.
    connect(send, &ClickLabel::clicked, this, [this, sendLog, description, contact] {
        emit sg_sendLog(sendLog->isChecked(), description->toPlainText().trimmed(), contact->text());
        closePop();
    });
}
