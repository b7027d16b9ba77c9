/*
 * Lays out a picture guide whose text is drawn into the images, so the language suffix selects
 * both the files and their pixel sizes. The whole content is built in the constructor, with
 * guideVorxSizesOf giving the sizes and guideVorxPicture making the labels. From then on the
 * dialog listens to the dongle model and closes itself when the status turns to SPP_CONNECTED.
 */
#include "ui/device/GuideVorxHelperDialog.h"

#include "device/controller/VorxManager.h"
#include "ui/HLabel.h"
#include "ui/device/DevicePictureSuffix.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

const QString kGuideVorxDir = QStringLiteral(":/img/Resources/image/deviceView/");

struct GuideVorxSizes
{
    QSize content;
    QSize title;
    int texts[3];
};

// Sizes must match the artwork of the same suffix, since the pictures are stretched to them. A
// suffix without a branch here gets the last set, so a new language needs its own entry if its
// images differ.
GuideVorxSizes guideVorxSizesOf(const QString &suffix)
{
    if (suffix == QLatin1String("_ja"))
        return {QSize(784, 571), QSize(240, 22), {60, 140, 160}};
    if (suffix == QLatin1String("_en"))
        return {QSize(784, 555), QSize(194, 20), {40, 140, 160}};
    if (suffix == QLatin1String("_cn_cantonese"))
        return {QSize(784, 525), QSize(140, 22), {40, 80, 120}};
    return {QSize(784, 485), QSize(140, 22), {40, 80, 80}};
}

// The pixmap is scaled to exactly width by height without keeping its proportions; a wrong size
// distorts the picture instead of cropping it.
HLabel *guideVorxPicture(QWidget *parent, const QString &file, int width, int height)
{
    auto *label = new HLabel(parent);
    label->setFixedSize(width, height);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(kGuideVorxDir + file));
    return label;
}

} // namespace

GuideVorxHelperDialog::GuideVorxHelperDialog(QWidget *parent) : BasePopupDialog(parent), m_suffix(DevicePictureSuffix::current())
{
    const GuideVorxSizes sizes = guideVorxSizesOf(m_suffix);
    root->setFixedSize(sizes.content);
    auto *layout = new QVBoxLayout(root);
    layout->setSpacing(16);
    layout->setContentsMargins(24, 24, 24, 24);
    m_title = guideVorxPicture(root, QStringLiteral("guide_help_Title%1.png").arg(m_suffix), sizes.title.width(),
                               sizes.title.height());
    layout->addWidget(m_title);
    // As wide as the panel inside its margins: 800 px would reach past the 784 px panel.
    auto *line = guideVorxPicture(root, QStringLiteral("split_Line.png"), sizes.content.width() - 48, 2);
    layout->addWidget(line);

    const QString captions[3] = {tr("Separate use"), tr("Connect nerbo earbuds"), QStringLiteral("   ")};
    const QString steps[3] = {QStringLiteral("vorx2_guide_help_1_0.png"), QStringLiteral("vorx2_guide_help_2_0.png"),
                              QStringLiteral("vorx2_guide_help_3_0.png")};
    const QString arrows[3] = {QStringLiteral("vorx1_guide_help_1_1.png"), QStringLiteral("vorx1_guide_help_2_1.png"),
                               QStringLiteral("vorx2_guide_help_3_1.png")};
    auto *columns = new QHBoxLayout;
    columns->setSpacing(24);
    columns->setContentsMargins(0, 0, 0, 0);
    // Three text pictures of 224 px and two gaps of 24 px make 720 px, which fits the 736 px left
    // inside the panel's margins.
    for (int i = 0; i < 3; ++i) {
        auto *column = new QVBoxLayout;
        column->setSpacing(16);
        column->setContentsMargins(0, 0, 0, 0);
        auto *caption = new QLabel(captions[i], root);
        caption->setProperty("class", QStringLiteral("t_16_m"));
        column->addWidget(caption, 0, Qt::AlignCenter);
        column->addWidget(guideVorxPicture(root, steps[i], 180, 180), 0, Qt::AlignCenter);
        column->addWidget(guideVorxPicture(root, arrows[i], 30, 28), 0, Qt::AlignCenter);
        // For the first column and the suffix "_en" this gives vorx2_guide_help_1_2_en.png, 224 by
        // 40 px.
        m_texts[i] = guideVorxPicture(root, QStringLiteral("vorx2_guide_help_%1_2%2.png").arg(i + 1).arg(m_suffix), 224,
                                      sizes.texts[i]);
        column->addWidget(m_texts[i], 0, Qt::AlignCenter);
        column->addStretch();
        columns->addLayout(column);
    }
    layout->addLayout(columns);

    connect(VorxManager::instance()->vorxModel(), &EquipmentModel::notifyPropertyIDChanged, this,
            &GuideVorxHelperDialog::onPropertyIDChanged);
}

// Empty because the constructor has already built the content.
void GuideVorxHelperDialog::getView() {}

// Reacts to a change notice and does not look at the current state, so a connection made before
// construction does not close the guide.
void GuideVorxHelperDialog::onPropertyIDChanged(int propertyID, QVariant, QVariant newValue)
{
    if (propertyID == EquipmentNamespace::STATUS && newValue.toInt() == EquipmentNamespace::SPP_CONNECTED)
        closePop();
}
