/*
 * Shows three steps for choosing the sound device above an illustration; title, sizes and picture
 * come from the subclass. The constructor only stores these, and the first getView builds the
 * panel from them, so changing them afterwards would have no effect. Closing merely hides the
 * dialog, and a later show finds the panel already built.
 */
#include "ui/device/DeviceSoundHelpDialog.h"

#include "ui/HLabel.h"
#include "ui/PanelFit.h"

#include <QBoxLayout>
#include <QLabel>

DeviceSoundHelpDialog::DeviceSoundHelpDialog(QWidget *parent, const QString &title, const QSize &content,
                                             const QString &picture, const QSize &pictureSize)
    : BasePopupDialog(parent), m_title(title), m_content(content), m_picture(picture), m_pictureSize(pictureSize)
{
}

void DeviceSoundHelpDialog::getView()
{
    // Keeps a second show from stacking another set of widgets into root, which already has its
    // layout.
    if (m_built)
        return;
    m_built = true;
    ++m_buildCount;
    auto *layout = new QVBoxLayout(root);
    layout->setSpacing(0);
    layout->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(m_title, root);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    layout->addWidget(title);
    layout->addSpacing(16);

    const QString ink = QStringLiteral("color: #111111;");
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // One line: the sentence runs on into the speaker icon and ";" beside it, and a wrapping
    // label beside a stretch breaks a short sentence in two.
    auto *first = new QLabel(tr("1. In the lower-right corner of the desktop, click"), root);
    first->setStyleSheet(ink);
    first->setProperty("class", QStringLiteral("t_14"));
    row->addWidget(first);
    auto *horn = new HLabel(root);
    horn->setFixedSize(20, 20);
    horn->setScaledContents(true);
    horn->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_horn.png")));
    row->addWidget(horn);
    // A label of its own because the icon stands between the sentence and its punctuation; it goes
    // through tr so that a translation can change the mark.
    auto *semicolon = new QLabel(tr(";"), root);
    semicolon->setStyleSheet(ink);
    row->addWidget(semicolon);
    row->addStretch();
    layout->addLayout(row);
    layout->addSpacing(12);

    auto *second = new QLabel(tr("2.Click\"Open sound settings\"in the menu;"), root);
    second->setWordWrap(true);
    second->setStyleSheet(ink);
    second->setProperty("class", QStringLiteral("t_14"));
    layout->addWidget(second);
    layout->addSpacing(12);
    auto *third = new QLabel(tr("3. Select Quillor as the input/output device."), root);
    third->setWordWrap(true);
    third->setStyleSheet(ink);
    third->setProperty("class", QStringLiteral("t_14"));
    layout->addWidget(third);
    // Pushes the picture to the bottom and absorbs spare height. With a 428 px panel and a 240 px
    // picture, margins, title and gaps take another 120, which leaves 68 for the three steps.
    layout->addStretch();

    auto *picture = new HLabel(root);
    picture->setObjectName(QStringLiteral("illustration"));
    // The width has to match the panel's inner width: 640 less two 24 px margins is 592.
    picture->setFixedSize(m_pictureSize);
    picture->setScaledContents(true);
    picture->setStyleSheet(QStringLiteral("background: transparent;"));
    picture->setPixmap(QPixmap(m_picture));
    layout->addWidget(picture);
    // At least its size: taller where the steps need more room than the size leaves them.
    new PanelFit(root, m_content.width(), m_content.height());
}

// Does not call the base's close: the dialog stays with its owner, and its widgets and m_built
// survive for the next show.
void DeviceSoundHelpDialog::closePop()
{
    hide();
}
