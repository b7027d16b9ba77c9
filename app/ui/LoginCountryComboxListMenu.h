#pragma once

#include <QIcon>
#include <QJsonArray>
#include <QMenu>
#include <QString>

class QListWidget;
class QListWidgetItem;

// The pop-up list of countries and calling codes of the phone entry: a header "Commonly
// used", the commonly used countries, a header "All", every country; each country row shows
// its flag, its two-letter code and "+" with its calling code. A click on a country row
// reports its icon and text and hides the menu; it also hides when it loses the activation.
// The owner places, fills and shows it; the menu never deletes itself. GUI thread only.
class LoginCountryComboxListMenu : public QMenu
{
    Q_OBJECT
public:
    explicit LoginCountryComboxListMenu(QWidget *parent = nullptr);

    // Builds the rows from the country objects ("ab", "country_code", "country_name_en").
    void initWidget(QJsonArray commonly, QJsonArray all);

    QListWidget *listWidget() const { return m_list; }

signals:
    void normalComboxListItemSelected(QIcon icon, QString str);

public slots:
    void onItemClick(QListWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void addHeader(const QString &text);
    void addCountries(const QJsonArray &countries);

    QListWidget *m_list = nullptr;
};
