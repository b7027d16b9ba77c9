/*
 * Builds a titled name form on a widget the caller supplies and hands back the three widgets the
 * caller goes on working with. The widgets are children of that root, so the returned pointers are
 * borrowed and die with it. The clear button is wired up here, while Cancel and OK come back
 * unconnected. The name is not checked here either: the caller reacts to the clicks and judges the
 * text.
 */
#include "ui/material/SpeakerNameForm.h"

#include "ui/ClickLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

SpeakerNameForm::Widgets SpeakerNameForm::build(QWidget *root, const QString &title, const QString &note, const QString &name)
{
    Widgets parts;
    // root must not have a layout yet: Qt does not install a second one, and the rows below would
    // then not be arranged in root.
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);

    auto *heading = new QLabel(title, root);
    heading->setObjectName(QStringLiteral("title"));
    heading->setFixedHeight(32);
    heading->setProperty("class", QStringLiteral("t_16_m"));
    heading->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(heading);
    column->addSpacing(16);

    auto *box = new QWidget(root);
    box->setObjectName(QStringLiteral("name"));
    box->resize(352, 40);
    // The selector names the box by its object name, so the line edit and the clear button inside
    // do not take on the frame.
    box->setStyleSheet(QStringLiteral(
        "QWidget#name{background: #EEEEEE;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 6px;}"));
    auto *boxLine = new QHBoxLayout(box);
    boxLine->setSpacing(0);
    boxLine->setContentsMargins(12, 0, 8, 0);
    parts.name = new QLineEdit(box);
    parts.name->setFixedHeight(40);
    parts.name->setProperty("class", QStringLiteral("t_14"));
    parts.name->setStyleSheet(QStringLiteral("border:0px;color: #111111;background: rgba(0, 0, 0, 0);"));
    parts.name->setPlaceholderText(QObject::tr("Enter"));
    parts.name->setText(name);
    auto *clear = new ClickLabel(box);
    clear->setObjectName(QStringLiteral("clear"));
    clear->setFixedSize(24, 24);
    clear->setScaledContents(true); // the image is drawn at twice the size
    clear->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    clear->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_close.png")));
    clear->hide();
    boxLine->addWidget(parts.name, 1);
    boxLine->addWidget(clear);
    column->addWidget(box);

    // Without a note the whole area is left out, not merely emptied. With one, the margins leave
    // 58 - 16 - 24 = 18 px for the text.
    if (!note.isEmpty()) {
        auto *area = new QWidget(root);
        area->setFixedHeight(58);
        area->setStyleSheet(QStringLiteral("background: #F9F9F9;"));
        auto *areaLine = new QHBoxLayout(area);
        areaLine->setSpacing(0);
        areaLine->setContentsMargins(0, 16, 0, 24);
        auto *text = new QLabel(note, area);
        text->setObjectName(QStringLiteral("note"));
        text->setProperty("class", QStringLiteral("t_12"));
        text->setStyleSheet(QStringLiteral("background: #F9F9F9;color: #333333;"));
        areaLine->addWidget(text);
        column->addWidget(area);
    }
    // Takes up the spare height, so the buttons stay at the bottom with or without a note.
    column->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    parts.cancel = new ClickLabel(root);
    parts.cancel->setObjectName(QStringLiteral("cancel"));
    parts.cancel->setFixedHeight(32);
    parts.cancel->setProperty("class", QStringLiteral("t_13"));
    parts.cancel->setText(QObject::tr("Cancel"));
    parts.cancel->setStyleSheet(QStringLiteral(
        "ClickLabel{background: rgba(0, 0, 0, 0);border: 0.5px solid #DBDBDB;border-radius: 6px;color: "
        "#111111;padding: 7px 12px;}ClickLabel:hover{color: #111111;background: #CCCCCC;border: 0.5px solid "
        "rgba(0, 0, 0, 0.08);border-radius: 6px;padding: 7px 12px;}"));
    parts.ok = new ClickLabel(root);
    parts.ok->setObjectName(QStringLiteral("submit"));
    parts.ok->setFixedHeight(32);
    parts.ok->setProperty("class", QStringLiteral("t_14_m"));
    parts.ok->setText(QObject::tr("OK"));
    parts.ok->setStyleSheet(QStringLiteral(
        "ClickLabel#submit{background: #086DE6;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: "
        "6px;color: #EEEEEE;padding: 7px 12px;}ClickLabel#submit::hover{background: #4F9AF6;}"));
    buttons->addStretch();
    buttons->addWidget(parts.cancel);
    buttons->addSpacing(16);
    buttons->addWidget(parts.ok);
    column->addLayout(buttons);

    // setText above ran before the connection below exists, so a prefilled name has to set the
    // button's first state here.
    clear->setVisible(!name.isEmpty());
    QLineEdit *input = parts.name;
    // textChanged, unlike textEdited, also reports changes made by code: the clear() below emits
    // it with an empty text, which hides the button again.
    QObject::connect(input, &QLineEdit::textChanged, clear, [clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
    QObject::connect(clear, &ClickLabel::clicked, input, [input] { input->clear(); });
    return parts;
}
