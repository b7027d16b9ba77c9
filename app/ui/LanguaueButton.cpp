/*
 * Both constructors end in build(), which takes the caption from m_entity, so the entity has to be
 * stored before build() runs.
 */
#include "ui/LanguaueButton.h"

LanguaueButton::LanguaueButton(const LanguageListEntiy &entity, QWidget *parent)
    : QPushButton(parent), m_entity(entity)
{
    build();
}

LanguaueButton::LanguaueButton(QWidget *parent) : QPushButton(parent)
{
    build();
}

void LanguaueButton::build()
{
    setText(m_entity.tc);
    setProperty("class", "t_13");
    setMinimumSize(50, 32);
    // The :checked look needs a checkable button, which build() leaves to the owner; :hover gives
    // the same colours either way.
    setStyleSheet(QStringLiteral(
        "LanguaueButton{color:#333333;background-color:transparent;border-radius:16px;border:1px solid "
        "#e5e5e5;padding:0px 8px}LanguaueButton:checked{color:#EEEEEE;background-color:#111111;border-radius:16px;"
        "border:1px solid #333333;}LanguaueButton:hover{color:#EEEEEE;background-color:#111111;border-radius:16px;"
        "border:1px solid #333333;}"));
}
