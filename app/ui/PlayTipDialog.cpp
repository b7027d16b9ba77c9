/*
 * Builds a warning with a legal text and two buttons, and turns every way of closing into one
 * answer. The buttons call answer directly, while closePop without an answer goes through
 * answer(false). m_answered ties the two together: it lets one signal out at most and then opens
 * the way to the base class's closePop.
 */
#include "ui/PlayTipDialog.h"

#include "config/ConfigModel.h"
#include "ui/ClickLabel.h"
#include "ui/HLabel.h"

#include <QHBoxLayout>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

PlayTipDialog::PlayTipDialog(QWidget *parent) : BasePopupDialog(false, parent) {}

bool PlayTipDialog::hasCloseButton()
{
    return false;
}

bool PlayTipDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Goes straight to QObject's filter, so what BasePopupDialog does in its own filter does not
    // happen here. Calling the base instead would bring that handling back.
    return QObject::eventFilter(watched, event);
}

int PlayTipDialog::panelHeight(const QString &language)
{
    // The code is compared exactly, so "en" in lower case gets 332 and not 440.
    if (language == QLatin1String("EN"))
        return 440;
    if (language == QLatin1String("JA"))
        return 395;
    return 332;
}

void PlayTipDialog::getView()
{
    // root can take only one layout, so a repeated call must not build the content again.
    if (m_built)
        return;
    m_built = true;
    root->setFixedWidth(425);
    root->setFixedHeight(panelHeight(ConfigModel::instance()->appConfig().language));

    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    auto *warning = new HLabel(root);
    warning->setObjectName(QStringLiteral("warnIcon"));
    warning->setFixedSize(68, 68);
    warning->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/play_tip_warn.png")));
    column->addWidget(warning);
    column->addSpacing(16);

    auto *content = new QTextEdit(root);
    content->setObjectName(QStringLiteral("content"));
    content->setProperty("class", QStringLiteral("t_15"));
    content->setStyleSheet(QStringLiteral("QTextEdit{color: #333333;background:transparent;border:none;}"));
    content->setReadOnly(true);
    // Disabled and without a scroll bar, the text cannot be scrolled by the user, so panelHeight
    // has to leave room for all of it.
    content->setEnabled(false);
    content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Applies the style sheet now, so that the font read for the document below is the styled one.
    content->ensurePolished();
    QTextDocument *document = content->document();
    document->setDefaultFont(content->font());
    document->setDocumentMargin(4);
    QTextCursor cursor(document);
    QTextBlockFormat block = cursor.blockFormat();
    // Set before the text goes in: the block that the line break in the notice starts takes over
    // this format, so both paragraphs get the 105 % line height.
    block.setLineHeight(105, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(block);
    cursor.insertText(tr("Under the laws of certain countries, you must inform the other party of the call and obtain "
                         "their consent before recording the call. If you disable the \"start recording\" prompt "
                         "function of the headset, you may face administrative penalties or legal proceedings in some "
                         "countries.\nWe only provide technical functions and do not recommend disabling the prompt "
                         "function. If you insist on disabling it, you must confirm that you are fully aware of the "
                         "risks and agree to bear all legal responsibilities."));
    // The edit's own cursor moved along with the insertion; the notice is read from its start.
    content->moveCursor(QTextCursor::Start);
    // The text takes the height that is left: of 440 the margins use 48, the icon 68, the gaps 16
    // and 32 and the buttons 32, which leaves 244. At 332 it is 136.
    column->addWidget(content, 1);
    column->addSpacing(32);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch();
    auto *cancel = new ClickLabel(root);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setText(tr("Cancel"));
    cancel->setStyleSheet(QStringLiteral(
        "ClickLabel{color: #111111;background: #F9F9F9;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
        "6px;border-style:outset;}ClickLabel:hover{color: #111111;background: #CCCCCC;border: 0.5px solid rgba(0, 0, "
        "0, 0.08);border-radius: 6px;border-style:outset;}"));
    auto *close = new ClickLabel(root);
    close->setObjectName(QStringLiteral("close"));
    close->setText(tr("Close"));
    close->setStyleSheet(QStringLiteral(
        "ClickLabel{color: #F4F4F4;background: #DF3B3B;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
        "6px;border-style:outset;}ClickLabel:hover{color: #F4F4F4;background: #F26D6D;border: 0.5px solid rgba(0, 0, "
        "0, 0.08);border-radius: 6px;border-style:outset;}"));
    for (ClickLabel *button : {cancel, close}) {
        button->setProperty("class", QStringLiteral("t_13"));
        button->setAlignment(Qt::AlignCenter);
        button->setFixedHeight(32);
        button->setMinimumWidth(50);
    }
    buttons->addWidget(cancel);
    buttons->addSpacing(16);
    buttons->addWidget(close);
    column->addLayout(buttons);

    connect(cancel, &ClickLabel::clicked, this, [this] { answer(false); });
    connect(close, &ClickLabel::clicked, this, [this] { answer(true); });
}

void PlayTipDialog::answer(bool confirmed)
{
    if (m_answered)
        return;
    // Set before the signal, so that a slot calling closePop goes to the base class and does not
    // send sg_cancel as a second answer.
    m_answered = true;
    if (confirmed)
        emit sg_closed();
    else
        emit sg_cancel();
    closePop();
}

void PlayTipDialog::closePop()
{
    // Escape: the prompt stays on, and the settings page must hear it to turn its switch back.
    if (!m_answered) {
        // answer sets the flag, emits sg_cancel and calls closePop again, which then takes the
        // base class's path below.
        answer(false);
        return;
    }
    BasePopupDialog::closePop();
}
