#pragma once

#include "cloud/entity/config/LanguageListEntiy.h"

#include <QPushButton>

// The pill-shaped button of a language in the language pickers; it keeps its language
// and shows the language's display name.
class LanguaueButton : public QPushButton
{
    Q_OBJECT
public:
    LanguaueButton(const LanguageListEntiy &entity, QWidget *parent = nullptr);
    explicit LanguaueButton(QWidget *parent = nullptr);

    const LanguageListEntiy &entity() const { return m_entity; }

private:
    void build();

    LanguageListEntiy m_entity;
};
