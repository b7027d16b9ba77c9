#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The search box of the language dialogs: a magnifier, the search field and its clear
// button in one rounded grey frame (object name "serach"). It only holds them; the dialog
// connects the field and the button.
class LanguageSearchBox : public QWidget
{
    Q_OBJECT
public:
    explicit LanguageSearchBox(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *clearButton() const { return m_clear; }

private:
    QLineEdit *m_field = nullptr;
    QPushButton *m_clear = nullptr;
};
