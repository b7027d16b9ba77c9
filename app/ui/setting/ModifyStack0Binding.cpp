/*
 * Shows a phone row or an e-mail row, turns the entry into an account string and hands it to the
 * owner through sg_userCheck. Both rows come from makeInputRow, and their text changes meet in
 * onEditChanged, which drives the shared Next button. The calling code lives in m_localCode,
 * written by onLocalCode after the IP lookup or by a pick from the country menu, and read by
 * loging. The owner has to call setAccountType first: until then the phone row shows while m_type
 * is 5, for which loging reads the e-mail entry. setCountryLists supplies the countries for the
 * menu and for the flag of the IP lookup.
 */
#include "ui/setting/ModifyStack0Binding.h"

#include "cloud/entity/account/ipLocationEntity.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/FocusQLineEdit.h"
#include "ui/LoginBackButton.h"
#include "ui/LoginCountryComboxListMenu.h"
#include "ui/Toast.h"

#include <QBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>

#include <algorithm>

namespace {

const char kStack0BindingIpLocationPath[] = "clientbizservice/user/other/ipLocation";
// Both Next styles select the button by its object name, so they apply only while the button is
// called "phone-submit".
const char kStack0BindingNextOn[] =
        "QPushButton#phone-submit{background: #086DE6;border: 0.5px solid #0764D4;border-radius: 6px;color: #EEEEEE;}"
        "QPushButton#phone-submit:hover{background: #4F9AF6;}QPushButton#phone-submit:pressed{background: #086DE6;}";
const char kStack0BindingNextOff[] =
        "QPushButton#phone-submit{background: #4F9AF6;border: 0.5px solid #498EE3;border-radius: 6px;"
        "color: rgba(244, 244, 244, 0.24);}QPushButton#phone-submit:hover{background: #4F9AF6;}";
const char kStack0BindingEditEmpty[] = "border:0px;color: #CCCCCC;background: rgba(0, 0, 0, 0);";
const char kStack0BindingEditFilled[] = "border:0px;color: #111111;background: rgba(0, 0, 0, 0);";
// %1 takes the row's object name. The selector keeps background and border on the row itself; a
// bare QWidget rule would also reach the labels and the line edit inside it.
const char kStack0BindingRow[] =
        "QWidget#%1{background: #EEEEEE;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 6px;}";
const char kStack0BindingRowFocus[] = "QWidget#%1{background: #EEEEEE;border: 2px solid #BBBBBB;border-radius: 6px;}";
const char kStack0BindingEmailPattern[] = "^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$";

// Flags are found by file name, so the name must equal an icon in the resources, such as
// "Singapore" or the fallback "empty".
QString stack0BindingFlag(const QString &name)
{
    return QStringLiteral(":/img/Resources/image/flagIcon/%1.png").arg(name);
}

} // namespace

// Builds both rows once and leaves the choice between them to setAccountType. Next starts disabled
// because both entries start empty, and it changes state only through onEditChanged.
ModifyStack0Binding::ModifyStack0Binding(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(20);
    column->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_backWidget = new LoginBackButton(this);
    m_backWidget->hide();
    connect(m_backWidget, &LoginBackButton::clicked, this, &ModifyStack0Binding::sg_black);
    header->addWidget(m_backWidget);
    m_titleLabel = new QLabel(tr("enter verification password"), this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setProperty("class", "t_20_m");
    m_titleLabel->setStyleSheet(QStringLiteral("color: #111111;"));
    header->addWidget(m_titleLabel, 1);
    column->addLayout(header);

    // Phone row: the country picker and the number.
    m_phoneRow = new QWidget(this);
    auto *phone = new QHBoxLayout(m_phoneRow);
    phone->setContentsMargins(0, 0, 0, 0);
    phone->setSpacing(12);
    m_countryPicker = new ClickWidget(m_phoneRow);
    m_countryPicker->setObjectName(QStringLiteral("countryPicker"));
    m_countryPicker->setFixedSize(114, 40);
    m_countryPicker->setStyleSheet(QStringLiteral(
            "QWidget#countryPicker{background: #DDDDDD;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 4px;}"
            "QWidget#countryPicker:hover{background: #CCCCCC;}"));
    auto *picker = new QHBoxLayout(m_countryPicker);
    picker->setContentsMargins(12, 10, 8, 10);
    picker->setSpacing(0);
    m_flagLabel = new QLabel(m_countryPicker);
    m_flagLabel->setObjectName(QStringLiteral("flagLabel"));
    m_flagLabel->setFixedSize(24, 24);
    m_flagLabel->setScaledContents(true);
    m_flagLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    // Flag and label must agree with the initial "65" in m_localCode, since that is the code
    // loging uses if neither the lookup nor the user changes it.
    m_flagLabel->setPixmap(QPixmap(stack0BindingFlag(QStringLiteral("Singapore"))));
    m_codeLabel = new QLabel(QStringLiteral("+65"), m_countryPicker);
    m_codeLabel->setObjectName(QStringLiteral("codeLabel"));
    m_codeLabel->setProperty("class", "t_14");
    m_codeLabel->setStyleSheet(QStringLiteral("color: #111111;background: transparent;border: none;"));
    auto *arrow = new QLabel(m_countryPicker);
    arrow->setFixedSize(16, 16);
    arrow->setScaledContents(true);
    arrow->setStyleSheet(QStringLiteral("background: transparent;border: none;"));
    arrow->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/login/login_arrow_down_nor.png")));
    picker->addWidget(m_flagLabel);
    picker->addStretch();
    picker->addWidget(m_codeLabel);
    picker->addStretch();
    picker->addWidget(arrow);
    connect(m_countryPicker, &ClickWidget::clicked, this, &ModifyStack0Binding::showCountryMenu);
    phone->addWidget(m_countryPicker);

    // Created without a parent; makeInputRow reparents it to the row, which then owns it.
    m_phoneEdit = new FocusQLineEdit;
    m_phoneEdit->setObjectName(QStringLiteral("phoneEdit"));
    m_phoneEdit->setMaxLength(11);
    m_phoneEdit->setPlaceholderText(tr("Enter phone number"));
    // Refuses anything but digits as the user types, so loging can append the text unchecked. The
    // limit of 11 covers the number alone, not the calling code.
    m_phoneEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), m_phoneEdit));
    phone->addWidget(makeInputRow(QStringLiteral("inputPhoneWidget"), QStringLiteral(":/img/Resources/image/ic_login_phone.png"),
                                  m_phoneEdit, &m_phoneClear));
    column->addWidget(m_phoneRow);

    // E-mail row.
    m_emailEdit = new FocusQLineEdit;
    m_emailEdit->setObjectName(QStringLiteral("emailEdit"));
    m_emailEdit->setPlaceholderText(tr("Enter your email address"));
    m_emailEdit->setValidator(
            new QRegExpValidator(QRegExp(QString::fromLatin1(kStack0BindingEmailPattern)), m_emailEdit));
    m_emailRow = makeInputRow(QStringLiteral("m_emailCodeW"), QStringLiteral(":/img/Resources/image/login/login_email.png"),
                              m_emailEdit, &m_emailClear);
    m_emailRow->hide();
    column->addWidget(m_emailRow);

    m_nextButton = new QPushButton(tr("next"), this);
    m_nextButton->setObjectName(QStringLiteral("phone-submit"));
    m_nextButton->setFixedHeight(40);
    m_nextButton->setProperty("class", "t_14_m");
    // Return is handled in keyPressEvent; in a dialog an auto-default button would answer it too
    // and run loging a second time.
    m_nextButton->setAutoDefault(false);
    m_nextButton->setEnabled(false);
    m_nextButton->setStyleSheet(QString::fromLatin1(kStack0BindingNextOff));
    column->addWidget(m_nextButton);
    column->addStretch();
    connect(m_nextButton, &QPushButton::clicked, this, &ModifyStack0Binding::loging);
    // The page listens to its own signal: getLocalCode only emits the result, and onLocalCode puts
    // it on screen.
    connect(this, &ModifyStack0Binding::sg_localCode, this, &ModifyStack0Binding::onLocalCode);
}

// Builds one bordered row of icon, entry and clear cross, takes over the entry and returns the
// cross through clear. The object name must be unique to the row, because the normal and the focus
// style both select by it.
QWidget *ModifyStack0Binding::makeInputRow(const QString &objectName, const QString &icon, FocusQLineEdit *edit,
                                           ClickLabel **clear)
{
    auto *row = new ClickWidget(this);
    row->setObjectName(objectName);
    // at most 376 wide: beside the country picker the phone row takes what the page leaves
    row->setFixedHeight(40);
    row->setMaximumWidth(376);
    row->setStyleSheet(QString::fromLatin1(kStack0BindingRow).arg(objectName));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 8, 0);
    layout->setSpacing(0);
    auto *mark = new QLabel(row);
    mark->setFixedSize(16, 16);
    mark->setScaledContents(true);
    mark->setStyleSheet(QStringLiteral("background: transparent;border: none;"));
    mark->setPixmap(QPixmap(icon));
    layout->addWidget(mark);
    layout->addSpacing(8);
    edit->setParent(row);
    edit->setFixedHeight(40);
    edit->setProperty("class", "t_14");
    edit->setStyleSheet(QString::fromLatin1(kStack0BindingEditEmpty));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(153, 153, 153));
    edit->setPalette(palette);
    layout->addWidget(edit, 1);
    auto *cross = new ClickLabel(row);
    cross->setObjectName(QStringLiteral("phone-clear"));
    cross->setFixedSize(24, 24);
    cross->setScaledContents(true);
    cross->setStyleSheet(QStringLiteral("QLabel{background: transparent;border: none;}"
                                        "QLabel:hover{background: rgba(0, 0, 0, 0.08);border-radius: 8px;}"));
    cross->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_close.png")));
    cross->hide();
    layout->addWidget(cross);
    *clear = cross;
    // Clearing changes the text, so onEditChanged runs next and hides the cross again; nothing
    // else needs resetting here.
    connect(cross, &ClickLabel::clicked, edit, &QLineEdit::clear);
    connect(edit, &QLineEdit::textChanged, this,
            [this, edit, cross](const QString &text) { onEditChanged(edit, cross, text); });
    // The row is the context object, so the connection ends with it and the captured pointer is
    // not used after its deletion. The name is captured by value because the parameter is gone by
    // the time focus changes.
    connect(edit, &FocusQLineEdit::onFocusChanged, row, [row, objectName](bool focus) {
        row->setStyleSheet(QString::fromLatin1(focus ? kStack0BindingRowFocus : kStack0BindingRow).arg(objectName));
    });
    return row;
}

// Switches row and title by type. Text typed earlier stays in both entries until clearInput, and
// m_account holds the given account only until loging overwrites it.
void ModifyStack0Binding::setAccountType(const QString &account, int type)
{
    m_account = account;
    m_type = type;
    const bool phone = type == 0;
    m_phoneRow->setVisible(phone);
    m_emailRow->setVisible(!phone);
    m_titleLabel->setText(phone ? tr("Enter a new phone ") : tr("Enter a new  email"));
}

void ModifyStack0Binding::setBackVisible(bool visible)
{
    m_backWidget->setVisible(visible);
}

void ModifyStack0Binding::setCountryLists(QJsonArray commonly, QJsonArray all)
{
    // Sorted in a QList because QJsonArray iterators yield proxy objects instead of plain
    // references. Equal codes keep their incoming order: 44, 1 (A), 1 (B) becomes 1 (A), 1 (B),
    // 44. A row without a numeric country_code counts as 0 and comes first.
    QList<QJsonValue> rows(all.begin(), all.end());
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonValue &a, const QJsonValue &b) {
        return a.toObject().value(QLatin1String("country_code")).toInt()
               < b.toObject().value(QLatin1String("country_code")).toInt();
    });
    m_allCountries = QJsonArray();
    for (const QJsonValue &row : rows)
        m_allCountries.append(row);
    m_commonlyCountries = commonly;
    // Must follow the assignments above, as the reply looks up its flag in m_allCountries; with an
    // empty list it would get the "empty" flag.
    getLocalCode();
}

// Emptying an entry that holds text also disables Next and hides its cross, by way of
// onEditChanged.
void ModifyStack0Binding::clearInput()
{
    m_phoneEdit->clear();
    m_emailEdit->clear();
}

void ModifyStack0Binding::getLocalCode()
{
    // The reply may arrive after the page has been deleted, so the callback holds a guarded
    // pointer and returns when it is null.
    const QPointer<ModifyStack0Binding> self(this);
    HttpService::instance()
            ->get(QString::fromLatin1(kStack0BindingIpLocationPath))
            .onResponse([self](QByteArray data) {
                if (!self)
                    return;
                ipLocationEntity location;
                ResponseResult result;
                // parseResponse fills location through this pointer; both objects live on the
                // callback's stack and must not be kept beyond it.
                result.bean = &location;
                const bool succ = parseResponse(data, result);
                LOG_LINE(QStringLiteral("succ=%1 code=%2").arg(succ).arg(location.code));
                // On a failed reply or a code of 0 or less the page keeps the code and flag it
                // already shows.
                if (!succ || location.code <= 0)
                    return;
                // Used when no row has the code, so the code is still taken over without a country
                // flag. The loop runs to the end: if two rows share code 1, the later one supplies
                // the flag.
                QString flag = stack0BindingFlag(QStringLiteral("empty"));
                for (const QJsonValue &row : qAsConst(self->m_allCountries)) {
                    const QJsonObject country = row.toObject();
                    if (country.value(QLatin1String("country_code")).toInt() == location.code)
                        flag = stack0BindingFlag(country.value(QLatin1String("country_name_en")).toString());
                }
                emit self->sg_localCode(QString::number(location.code), flag);
            })
            .execDirect();
}

// Expects the bare digits: "65" is stored as it is and shown as "+65". The stored form must stay
// free of the plus sign, which loging adds itself.
void ModifyStack0Binding::onLocalCode(const QString &code, const QString &flagPath)
{
    m_flagLabel->setPixmap(QPixmap(flagPath));
    m_localCode = code;
    m_codeLabel->setText(QLatin1Char('+') + code);
}

// Reached from the Next button and from Return. The account is written to m_account before the
// signal, so a slot may read either the member or the argument.
void ModifyStack0Binding::loging()
{
    if (m_type != 0) {
        // validate takes its text and position by non-const reference, hence the local variables.
        // The check is needed because the validator lets unfinished input stand while typing and
        // Next is enabled by any text: "a@b" gets this far and is stopped here.
        QString text = m_emailEdit->text();
        int pos = 0;
        if (m_emailEdit->validator()->validate(text, pos) != QValidator::Acceptable) {
            Toast::instance()->show(2, tr("Please enter the correct email address"));
            return;
        }
        m_account = m_emailEdit->text();
    } else {
        // Pads on the left to four digits: "65" becomes "0065", and with the number 81234567 the
        // account is "+006581234567". A code that already has four digits stays unchanged.
        const QString code = m_localCode.rightJustified(4, QLatin1Char('0'));
        LOG_LINE(QStringLiteral("calling code ") + code);
        m_account = QLatin1Char('+') + code + m_phoneEdit->text();
    }
    emit sg_userCheck(m_account, m_type);
}

// Gets the keys that a focused child leaves unhandled. The event goes on to the base class after
// loging, so Return can still travel to the parent widget.
void ModifyStack0Binding::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        loging();
    QWidget::keyPressEvent(event);
}

// Unlike onLocalCode it starts from display text and an icon, but it leaves the same state behind:
// flag, label and bare code.
void ModifyStack0Binding::on_showCountryListItemSelected(QIcon icon, QString text)
{
    m_flagLabel->setPixmap(icon.pixmap(m_flagLabel->size()));
    // Taking the part after the last "+" lets the name in front contain anything: "Singapore +65"
    // gives "65". Text without a plus sign is used whole.
    const QString piece = text.split(QLatin1Char('+')).last().trimmed();
    m_codeLabel->setText(QLatin1Char('+') + piece);
    // The trip through int leaves digits only, dropping leading zeros; a piece that is no number
    // is stored as "0".
    m_localCode = QString::number(piece.toInt());
}

// Serves both rows, so the shared Next button follows whichever entry changed last. Filled means
// only not empty; whether an address is complete is decided in loging.
void ModifyStack0Binding::onEditChanged(FocusQLineEdit *edit, ClickLabel *clear, const QString &text)
{
    const bool filled = !text.isEmpty();
    edit->setStyleSheet(QString::fromLatin1(filled ? kStack0BindingEditFilled : kStack0BindingEditEmpty));
    m_nextButton->setEnabled(filled);
    m_nextButton->setStyleSheet(QString::fromLatin1(filled ? kStack0BindingNextOn : kStack0BindingNextOff));
    clear->setVisible(filled);
}

// Builds a new menu from the current lists at each opening and shows it without waiting; the pick
// arrives later through on_showCountryListItemSelected.
void ModifyStack0Binding::showCountryMenu()
{
    auto *menu = new LoginCountryComboxListMenu;
    menu->setFixedHeight(332);
    menu->initWidget(m_commonlyCountries, m_allCountries);
    menu->setObjectName(QStringLiteral("shwo_Language"));
    menu->setStyleSheet(
            QStringLiteral("QMenu#shwo_Language{background: #DDDDDD;border: 0.5px solid #EBEBEB;border-radius: 8px;}"));
    menu->setFixedWidth(m_countryPicker->width() + 50);
    // The menu has no parent and is placed in screen coordinates, 4 pixels below the picker's
    // lower left corner.
    menu->move(m_countryPicker->mapToGlobal(QPoint(0, m_countryPicker->height() + 4)));
    connect(menu, &LoginCountryComboxListMenu::normalComboxListItemSelected, this,
            &ModifyStack0Binding::on_showCountryListItemSelected);
    // One menu per opening; it goes once it hides.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // Removes an earlier menu that is still open or waiting for its deferred deletion. The
    // QPointer is null once that menu is gone, and deleting null does nothing.
    delete m_countryMenu.data();
    m_countryMenu = menu;
    menu->show();
}

// Null before the first opening and after a menu's deletion. As deletion is deferred, a menu that
// has just hidden can still be returned for a moment.
LoginCountryComboxListMenu *ModifyStack0Binding::countryMenu() const
{
    return m_countryMenu.data();
}
