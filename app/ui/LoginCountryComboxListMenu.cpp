/*
 * Fills a pop-up with one flat list in which headers and countries are both plain items, told
 * apart only by their icon. initWidget() has to run before the menu has anything to show; it
 * builds the list and appends the two groups in order. A click passes through onItemClick(), which
 * drops rows without an icon and reports the others before hiding the menu.
 */
#include "ui/LoginCountryComboxListMenu.h"

#include "ui/BackgroundWidget.h"
#include "ui/ClickWidget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QJsonObject>
#include <QListWidget>

namespace {

constexpr int kCountryMenuRowHeight = 40;

} // namespace

LoginCountryComboxListMenu::LoginCountryComboxListMenu(QWidget *parent) : QMenu(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // The menu filters its own events, which lets eventFilter() see its activation changes before
    // QMenu handles them.
    installEventFilter(this);
}

void LoginCountryComboxListMenu::initWidget(QJsonArray commonly, QJsonArray all)
{
    // m_list doubles as the "already built" mark: a later call is ignored, even with other
    // countries, and so cannot add a second layout or repeat the rows.
    if (m_list)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(4, 4, 4, 4);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("countryList"));
    m_list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hiding the bar does not stop scrolling: a long list still moves with the wheel, pixel by
    // pixel as set below.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setProperty("class", "t_14");
    m_list->setIconSize(QSize(24, 24));
    m_list->setLayoutDirection(Qt::LeftToRight);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setStyleSheet(QStringLiteral(
            "QListWidget{background: rgba(0, 0, 0, 0);outline:0px;}QListWidget::item{background: rgba(0, 0, 0, "
            "0);padding:0px 10px;color: #000000;}QListWidget::item:hover{background:#cccccc;border-radius: "
            "6px;color: #000000;}"));
    connect(m_list, &QListWidget::itemClicked, this, &LoginCountryComboxListMenu::onItemClick);
    layout->addWidget(m_list);

    addHeader(tr("Commonly used"));
    addCountries(commonly);
    addHeader(tr("All"));
    addCountries(all);
}

void LoginCountryComboxListMenu::addHeader(const QString &text)
{
    auto *item = new QListWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The hint takes the list's width at the time of this call; a later resize does not update it.
    item->setSizeHint(QSize(m_list->width(), kCountryMenuRowHeight));
    m_list->addItem(item);
}

void LoginCountryComboxListMenu::addCountries(const QJsonArray &countries)
{
    const QString blanks(3, QLatin1Char(' '));
    for (const QJsonValue &value : countries) {
        const QJsonObject country = value.toObject();
        // The flag file is found by the English country name, so that name has to match the
        // resource's file name exactly.
        const QString path = QStringLiteral(":/img/Resources/image/flagIcon/%1.png")
                                     .arg(country.value(QLatin1String("country_name_en")).toString());
        // A missing flag leaves the row without an icon.
        const QIcon flag = QFileInfo::exists(path) ? QIcon(path) : QIcon();
        // "ab" of "CN" and "country_code" of 86 give "   CN   +86". The code has to be a JSON
        // number: toInt() turns a string into 0, and the row would show "+0".
        const QString text = blanks + country.value(QLatin1String("ab")).toString() + blanks + QLatin1Char('+')
                             + QString::number(country.value(QLatin1String("country_code")).toInt());
        auto *item = new QListWidgetItem(flag, text);
        item->setSizeHint(QSize(m_list->width(), kCountryMenuRowHeight));
        m_list->addItem(item);
    }
}

void LoginCountryComboxListMenu::onItemClick(QListWidgetItem *item)
{
    // Headers, and rows whose flag is missing, carry no icon.
    if (!item || item->icon().isNull())
        return;
    // The text goes out as shown, leading blanks included, so a receiver that wants the bare code
    // has to trim and split it. Directly connected slots run before the menu hides.
    emit normalComboxListItemSelected(item->icon(), item->text());
    hide();
}

bool LoginCountryComboxListMenu::eventFilter(QObject *watched, QEvent *event)
{
    // ActivationChange arrives on gaining as well as losing activation; comparing with the active
    // window hides the menu only on the loss. The event still goes on to QMenu.
    if (watched == this && event->type() == QEvent::ActivationChange && QApplication::activeWindow() != this)
        hide();
    return QMenu::eventFilter(watched, event);
}

void LoginCountryComboxListMenu::paintEvent(QPaintEvent *)
{
    // QMenu's own painting is not called, so the look comes from the style sheet background alone.
    // The mask is set again on each paint and so follows the current size.
    paintStyledBackground(this);
    setRoundedMask(this, 8.0);
}
