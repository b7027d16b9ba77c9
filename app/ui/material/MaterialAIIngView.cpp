/*
 * Builds a centred page once, in the constructor: a 40 x 40 animated picture that starts playing
 * at once, with a line of text below it; the code here does not change it afterwards.
 */
#include "ui/material/MaterialAIIngView.h"

#include "ui/material/MaterialAIPageFrame.h"

#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

MaterialAIIngView::MaterialAIIngView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaterialAIIngView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("container"));
    // Stretch 0 with AlignCenter keeps the container at its size hint in the middle of the page,
    // whatever size the panel has.
    outer->addWidget(container, 0, Qt::AlignCenter);
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_animation = new QLabel(container);
    m_animation->setObjectName(QStringLiteral("animationLabel"));
    m_animation->setFixedSize(40, 40);
    // The movie belongs to the page, so it plays whether the page is shown or not.
    m_movie = new QMovie(QStringLiteral(":/img/Resources/image/a_ai_ing.png"), "apng", this);
    m_animation->setMovie(m_movie);
    m_movie->start();
    column->addWidget(m_animation, 1, Qt::AlignCenter);
    column->addSpacing(16);

    // Wrapped, so a longer translation breaks into lines instead of widening the page.
    m_text = MaterialAIPageFrame::label(container, "t_12", "#333333", true);
    m_text->setObjectName(QStringLiteral("textLabel"));
    m_text->setText(tr("Generating..."));
    column->addWidget(m_text, 0, Qt::AlignCenter);
}
