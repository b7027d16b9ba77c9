/*
 * Shows the entry page in one of two modes, phone or email, and reports what the user chose
 * through signals to the view that holds it. Typed text drives the look of the entry and the
 * "next" button; submit() turns it into an account name and kind. A reply about the network
 * location and a pick from the country menu both write the calling code, and the last one to write
 * wins. setCountryLists() feeds the menu and starts that lookup. Google signs in through a pop-up,
 * while Apple is only a signal from here.
 */
#include "ui/login/Stack0Login.h"

#include "cloud/entity/account/ipLocationEntity.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/FocusQLineEdit.h"
#include "ui/HLabel.h"
#include "ui/LoginCountryComboxListMenu.h"
#include "ui/LoginStyles.h"
#include "ui/Toast.h"
#include "ui/login/GoogleAuth.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

// %1 is the country's English name as the country list has it, so the files must carry those
// names: Singapore gives flagIcon/Singapore.png. The empty flag stands in when the list has no
// entry for a code.
const char kStack0LoginFlagPath[] = ":/img/Resources/image/flagIcon/%1.png";
const char kStack0LoginEmptyFlag[] = ":/img/Resources/image/flagIcon/empty.png";
const char kStack0LoginIpLocationPath[] = "clientbizservice/user/other/ipLocation";
// Sent beside the token; LoginView::externalSignIn() copies it into the login body as the type.
const char kStack0LoginGoogleType[] = "7";
const char kStack0LoginDividerStyle[] = "background: rgba(0, 0, 0, 0.08);";
const char kStack0LoginLinkStyle[] = "background: rgba(0, 0, 0, 0);color: #086DE6;";
// The names in these selectors must match the object names given to buildEntryFrame(). Without the
// selector the border would also be drawn on the icon and the edit inside the frame.
const char kStack0LoginPhoneFrameStyle[] =
        "QWidget#inputPhoneWidget{background: #EEEEEE;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 6px;}";
const char kStack0LoginPhoneFrameFocusStyle[] =
        "QWidget#inputPhoneWidget{background: #EEEEEE;border: 2px solid #BBBBBB;border-radius: 6px;}";
const char kStack0LoginEmailFrameStyle[] =
        "QWidget#emailCodeW{background: #EEEEEE;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 6px;}";
const char kStack0LoginEmailFrameFocusStyle[] =
        "QWidget#emailCodeW{background: #EEEEEE;border: 2px solid #BBBBBB;border-radius: 6px;}";
constexpr int kStack0LoginWidth = 376;
constexpr int kStack0LoginEntryHeight = 40;

QLabel *stack0LoginDivider(int width, QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setFixedSize(width, 1);
    line->setStyleSheet(QString::fromLatin1(kStack0LoginDividerStyle));
    return line;
}

ClickLabel *stack0LoginMethodIcon(const char *objectName, const char *path, QWidget *parent)
{
    auto *icon = new ClickLabel(parent);
    icon->setObjectName(QString::fromLatin1(objectName));
    icon->setFixedSize(36, 36);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(QString::fromLatin1(path)));
    return icon;
}

ClickLabel *stack0LoginText(const QString &text, const char *style, QWidget *parent)
{
    auto *label = new ClickLabel(parent);
    label->setText(text);
    label->setProperty("class", "t_12");
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

} // namespace

// Builds the page in email mode: the phone row and the email icon are hidden at first, and
// showPhone() swaps them. The rows go in from top to bottom, so the order of the calls on the
// column is the order on the screen.
Stack0Login::Stack0Login(QWidget *parent)
    : QWidget(parent), m_activeButtonStyle(LoginStyles::activeButton()),
      m_inactiveButtonStyle(LoginStyles::inactiveButton()), m_emptyEntryStyle(LoginStyles::emptyEntry()),
      m_filledEntryStyle(LoginStyles::filledEntry())
{
    setObjectName(QStringLiteral("Stack0Login"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addSpacing(20);

    auto *logoRow = new QHBoxLayout;
    logoRow->setContentsMargins(0, 0, 0, 0);
    logoRow->setSpacing(0);
    auto *logo = new HLabel(this);
    logo->setObjectName(QStringLiteral("logoLabel"));
    logo->setFixedSize(120, 20);
    logo->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_hor_slogon.png")));
    logo->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    logoRow->addWidget(logo);
    logoRow->addStretch();
    column->addLayout(logoRow);

    auto *dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(0, 0, 0, 0);
    dividerRow->setSpacing(0);
    dividerRow->addWidget(stack0LoginDivider(kStack0LoginWidth, this));
    column->addLayout(dividerRow);

    column->addSpacing(8);
    auto *title = new QLabel(tr("Log in/Sign up"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setProperty("class", "t_20_m");
    title->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);color: #111111;"));
    column->addWidget(title);

    // The phone row: the calling-code button and the phone frame.
    m_phoneRow = new QWidget(this);
    m_phoneRow->setObjectName(QStringLiteral("phoneRow"));
    m_phoneRow->setFixedWidth(kStack0LoginWidth);
    auto *phoneRowLayout = new QHBoxLayout(m_phoneRow);
    phoneRowLayout->setSpacing(12);
    phoneRowLayout->setContentsMargins(0, 0, 0, 0);
    m_codeButton = new ClickWidget(m_phoneRow);
    m_codeButton->setObjectName(QStringLiteral("codeButton"));
    m_codeButton->setFixedSize(114, kStack0LoginEntryHeight);
    m_codeButton->setStyleSheet(QStringLiteral(
            "ClickWidget{background: #eeeeee;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: "
            "4px;}ClickWidget:hover{background: #eeeeee;border: 2px solid #bbbbbb;border-radius: 4px;}"));
    auto *codeLayout = new QHBoxLayout(m_codeButton);
    codeLayout->setSpacing(0);
    codeLayout->setContentsMargins(12, 8, 8, 8);
    m_flagLabel = new QLabel(m_codeButton);
    m_flagLabel->setObjectName(QStringLiteral("flagLabel"));
    m_flagLabel->setFixedSize(24, 24);
    m_flagLabel->setScaledContents(true);
    m_flagLabel->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    m_flagLabel->setPixmap(QPixmap(QString::fromLatin1(kStack0LoginFlagPath).arg(QStringLiteral("Singapore"))));
    // The page opens with Singapore, flag and code, until the location reply or a pick from the
    // menu replaces both.
    m_codeLabel = new QLabel(QStringLiteral("+65"), m_codeButton);
    m_codeLabel->setObjectName(QStringLiteral("codeLabel"));
    m_codeLabel->setProperty("class", "t_14");
    m_codeLabel->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);color: #111111;"));
    auto *arrow = new QLabel(m_codeButton);
    arrow->setFixedSize(16, 16);
    arrow->setScaledContents(true);
    arrow->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0);"));
    arrow->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/login/login_arrow_down_nor.png")));
    codeLayout->addWidget(m_flagLabel);
    codeLayout->addStretch();
    codeLayout->addWidget(m_codeLabel);
    codeLayout->addStretch();
    codeLayout->addWidget(arrow);
    phoneRowLayout->addWidget(m_codeButton);

    m_phoneEdit = new FocusQLineEdit;
    m_phoneEdit->setObjectName(QStringLiteral("phoneEdit"));
    m_phoneEdit->setPlaceholderText(tr("Enter a phone number"));
    m_phoneEdit->setMaxLength(11);
    // A QRegExpValidator tests the whole text, so letters, spaces and a plus sign are refused
    // while typing, though the pattern has no ^ in front.
    m_phoneEdit->setValidator(
            new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$"), Qt::CaseSensitive), m_phoneEdit));
    m_phoneFrame = buildEntryFrame(QStringLiteral("inputPhoneWidget"), QStringLiteral(":/img/Resources/image/ic_login_phone.png"),
                                   m_phoneEdit, &m_phoneClear);
    m_phoneFrame->setStyleSheet(QString::fromLatin1(kStack0LoginPhoneFrameStyle));
    // Takes what the code button leaves of the row: 376 - 114 - 12 = 250 px.
    phoneRowLayout->addWidget(m_phoneFrame, 1);
    column->addWidget(m_phoneRow);
    m_phoneRow->hide();

    m_emailEdit = new FocusQLineEdit;
    m_emailEdit->setObjectName(QStringLiteral("emailEdit"));
    m_emailEdit->setPlaceholderText(tr("Enter an email address"));
    m_emailValidator = new QRegExpValidator(
            QRegExp(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"), Qt::CaseSensitive), m_emailEdit);
    m_emailEdit->setValidator(m_emailValidator);
    m_emailFrame = buildEntryFrame(QStringLiteral("emailCodeW"), QStringLiteral(":/img/Resources/image/login/login_email.png"),
                                   m_emailEdit, &m_emailClear);
    m_emailFrame->setFixedWidth(kStack0LoginWidth);
    m_emailFrame->setStyleSheet(QString::fromLatin1(kStack0LoginEmailFrameStyle));
    column->addWidget(m_emailFrame);

    m_submitButton = new QPushButton(tr("next"), this);
    m_submitButton->setObjectName(QStringLiteral("phone-submit"));
    m_submitButton->setFixedSize(kStack0LoginWidth, kStack0LoginEntryHeight);
    m_submitButton->setStyleSheet(m_inactiveButtonStyle);
    m_submitButton->setEnabled(false);
    m_submitButton->setProperty("class", "t_14_m");
    column->addWidget(m_submitButton);
    column->addSpacing(4);

    auto *otherRow = new QHBoxLayout;
    otherRow->setContentsMargins(0, 0, 0, 0);
    // No spacing beside the stretches: with the style's spacing the row is wider than the
    // 376 px items above and below it.
    otherRow->setSpacing(0);
    otherRow->addWidget(stack0LoginDivider(100, this));
    otherRow->addStretch();
    auto *other = new QLabel(tr("Other login methods"), this);
    other->setProperty("class", "t_14");
    otherRow->addWidget(other);
    otherRow->addStretch();
    otherRow->addWidget(stack0LoginDivider(100, this));
    column->addLayout(otherRow);

    auto *methods = new QWidget(this);
    methods->setObjectName(QStringLiteral("methodsRow"));
    methods->setFixedWidth(kStack0LoginWidth);
    auto *methodsLayout = new QHBoxLayout(methods);
    methodsLayout->setContentsMargins(58, 0, 58, 0);
    methodsLayout->setSpacing(28);
    // Of the four icons one is hidden in either mode, so three share the 376 - 2 * 58 = 260 px
    // inside the margins: they need 3 * 36 + 2 * 28 = 164, and the layout spreads the rest.
    m_phoneMethod = stack0LoginMethodIcon("phoneMethod", ":/img/Resources/image/login/login_phone.png", methods);
    m_emailMethod = stack0LoginMethodIcon("emailMethod", ":/img/Resources/image/login/login_emial.png", methods);
    auto *google = stack0LoginMethodIcon("googleMethod", ":/img/Resources/image/login/login_google.png", methods);
    auto *apple = stack0LoginMethodIcon("appleMethod", ":/img/Resources/image/login/login_appleId.png", methods);
    for (ClickLabel *icon : {m_phoneMethod, m_emailMethod, google, apple})
        methodsLayout->addWidget(icon);
    m_emailMethod->hide();
    column->addWidget(methods);

    auto *agreement = new QWidget(this);
    agreement->setObjectName(QStringLiteral("phone-bottom"));
    agreement->setFixedSize(kStack0LoginWidth, 34);
    agreement->setAttribute(Qt::WA_StyledBackground);
    agreement->setStyleSheet(
            QStringLiteral("QWidget#phone-bottom{border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: 6px;}"));
    auto *agreementLayout = new QHBoxLayout(agreement);
    agreementLayout->setSpacing(0);
    agreementLayout->setContentsMargins(2, 2, 2, 2);
    agreementLayout->addSpacing(20);
    auto *agreed = new QLabel(tr("Agreed the "), agreement);
    agreed->setProperty("class", "t_12");
    agreementLayout->addWidget(agreed);
    auto *service = stack0LoginText(tr("User Service Agreement"), kStack0LoginLinkStyle, agreement);
    service->setObjectName(QStringLiteral("serviceLink"));
    auto *andLabel = stack0LoginText(tr(" and "), "background: rgba(0, 0, 0, 0);color: #111111;", agreement);
    andLabel->setClickable(false);
    auto *privacy = stack0LoginText(tr("Privacy Policy"), kStack0LoginLinkStyle, agreement);
    privacy->setObjectName(QStringLiteral("privacyLink"));
    for (QLabel *label : {static_cast<QLabel *>(service), static_cast<QLabel *>(andLabel), static_cast<QLabel *>(privacy)}) {
        agreementLayout->addSpacing(2);
        agreementLayout->addWidget(label);
    }
    agreementLayout->addStretch();
    column->addWidget(agreement);
    column->addStretch();

    // Made now, not at the first click, because the parent matters. The page is still a child of
    // the view that constructs it; LoginView puts it into the stacked widget afterwards, and a
    // pop-up made then would get that stack, not the whole view, as its parent.
    googleAuthPop();

    connect(m_phoneEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { onEntryChanged(m_phoneEdit, m_phoneClear, text); });
    connect(m_emailEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { onEntryChanged(m_emailEdit, m_emailClear, text); });
    // Clearing raises textChanged, so onEntryChanged() then resets the style, disables "next" and
    // hides the icon.
    connect(m_phoneClear, &ClickLabel::clicked, m_phoneEdit, &QLineEdit::clear);
    connect(m_emailClear, &ClickLabel::clicked, m_emailEdit, &QLineEdit::clear);
    connect(m_phoneEdit, &FocusQLineEdit::onFocusChanged, this, [this](bool focus) {
        m_phoneFrame->setStyleSheet(
                QString::fromLatin1(focus ? kStack0LoginPhoneFrameFocusStyle : kStack0LoginPhoneFrameStyle));
    });
    connect(m_emailEdit, &FocusQLineEdit::onFocusChanged, this, [this](bool focus) {
        m_emailFrame->setStyleSheet(
                QString::fromLatin1(focus ? kStack0LoginEmailFrameFocusStyle : kStack0LoginEmailFrameStyle));
    });
    connect(m_submitButton, &QPushButton::clicked, this, &Stack0Login::submit);
    connect(m_codeButton, &ClickWidget::clicked, this, &Stack0Login::showCountryMenu);
    connect(m_phoneMethod, &ClickLabel::clicked, this, [this] { showPhone(true); });
    connect(m_emailMethod, &ClickLabel::clicked, this, [this] { showPhone(false); });
    connect(google, &ClickLabel::clicked, this, [this] {
        GoogleAuth *pop = googleAuthPop();
        pop->showPop();
        pop->loadUrl();
    });
    connect(apple, &ClickLabel::clicked, this, &Stack0Login::sg_appIdLoging);
    connect(service, &ClickLabel::clicked, this, [] {
        QDesktopServices::openUrl(QUrl(SystemConfig::webBaseUrl() + QStringLiteral("h5/privacy/#/desktopservice")));
    });
    connect(privacy, &ClickLabel::clicked, this, [] {
        QDesktopServices::openUrl(QUrl(SystemConfig::webBaseUrl() + QStringLiteral("h5/privacy/#/desktopprivacy")));
    });
    connect(this, &Stack0Login::sg_localCode, this, &Stack0Login::onLocalCode);

    LOG_LINE(QStringLiteral("Stack0Login"));
}

Stack0Login::~Stack0Login()
{
    // The country menu has no parent.
    delete m_countryMenu.data();
}

// Puts icon, edit and clear icon into one framed row and returns the frame, a child of the page.
// The edit is moved into the frame, which owns it from then on, so the caller may create it
// without a parent. The new clear icon is handed back through the last argument, which must not be
// null.
QWidget *Stack0Login::buildEntryFrame(const QString &objectName, const QString &icon, FocusQLineEdit *edit,
                                      ClickLabel **clear)
{
    auto *frame = new QWidget(this);
    frame->setObjectName(objectName);
    frame->setFixedHeight(kStack0LoginEntryHeight);
    frame->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(12, 0, 8, 0);
    auto *iconLabel = new QLabel(frame);
    iconLabel->setFixedSize(16, 16);
    iconLabel->setScaledContents(true);
    iconLabel->setStyleSheet(QStringLiteral("background:transparent"));
    iconLabel->setPixmap(QPixmap(icon));
    layout->addWidget(iconLabel);
    layout->addSpacing(8);

    edit->setParent(frame);
    edit->setFixedHeight(kStack0LoginEntryHeight);
    edit->setProperty("class", "t_14");
    edit->setStyleSheet(m_emptyEntryStyle);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Active, QPalette::PlaceholderText, QColor(153, 153, 153));
    edit->setPalette(palette);
    // The edit takes the free width: in the 376 px email frame 376 - 12 - 8 - 16 - 8 = 332 px, and
    // 24 less while the clear icon is visible.
    layout->addWidget(edit, 1);

    *clear = new ClickLabel(frame);
    (*clear)->setObjectName(QStringLiteral("phone-clear"));
    (*clear)->setFixedSize(24, 24);
    (*clear)->setScaledContents(true);
    (*clear)->setStyleSheet(QStringLiteral("ClickLabel#phone-clear{background:rgba(0, 0, 0, "
                                           "0);}ClickLabel#phone-clear::hover{background: rgba(0, 0, 0, 0.08); "
                                           "border-radius: 8px;}"));
    (*clear)->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/ic_close.png")));
    (*clear)->hide();
    layout->addWidget(*clear);
    return frame;
}

void Stack0Login::onEntryChanged(FocusQLineEdit *edit, ClickLabel *clear, const QString &text)
{
    // Any text counts, even an unfinished address: a single letter enables "next", and the format
    // is judged in submit(). The button is shared by both modes, so the caller has to pass the
    // entry that is on show.
    const bool filled = !text.isEmpty();
    edit->setStyleSheet(filled ? m_filledEntryStyle : m_emptyEntryStyle);
    m_submitButton->setEnabled(filled);
    m_submitButton->setStyleSheet(filled ? m_activeButtonStyle : m_inactiveButtonStyle);
    clear->setVisible(filled);
}

void Stack0Login::showPhone(bool phone)
{
    // LoginView::requestCheck() reads this to record the mode with the request.
    m_bShowPhone = phone;
    m_phoneRow->setVisible(phone);
    m_emailFrame->setVisible(!phone);
    m_phoneMethod->setVisible(!phone);
    m_emailMethod->setVisible(phone);
    // "next" follows the entry now shown.
    FocusQLineEdit *shown = phone ? m_phoneEdit : m_emailEdit;
    // Each edit keeps its text across a switch, and switching raises no textChanged, so the
    // handler is run by hand. Without it a number typed in phone mode would leave "next" enabled
    // for an empty email entry.
    onEntryChanged(shown, phone ? m_phoneClear : m_emailClear, shown->text());
}

void Stack0Login::submit()
{
    // Return reaches this method without passing the button, so the disabled state has to be
    // tested here.
    if (!m_submitButton->isEnabled())
        return;
    m_checkName.clear();
    m_checkType = Phone;
    if (m_bShowPhone) {
        // The calling code is padded with zeros to four digits: 65 with 81234567 gives
        // +006581234567, and a code of 1 starts the name with +0001. A longer code would be kept
        // whole.
        m_checkName = QStringLiteral("+") + m_callingCode.rightJustified(4, QLatin1Char('0')) + m_phoneEdit->text();
        m_checkType = Phone;
    } else {
        QString text = m_emailEdit->text();
        int position = 0;
        if (m_emailValidator->validate(text, position) != QValidator::Acceptable) {
            Toast::instance()->show(2, tr("Enter a valid email address"));
            return;
        }
        m_checkType = Email;
        m_checkName = m_emailEdit->text();
    }
    LOG_LINE(QStringLiteral("checkName=%1 checkType=%2").arg(m_checkName).arg(m_checkType));
    emit sg_userCheck(m_checkName, m_checkType);
}

void Stack0Login::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        submit();
    QWidget::keyPressEvent(event);
}

void Stack0Login::showCountryMenu()
{
    // Built for each click from the lists as they are then, so lists set later show at the next
    // opening. It has no parent: m_countryMenu is the page's hold on it, used by the destructor.
    auto *menu = new LoginCountryComboxListMenu;
    menu->setFixedHeight(332);
    menu->initWidget(m_commonlyCountries, m_allCountries);
    menu->setObjectName(QStringLiteral("shwo_CountryMenu"));
    menu->setFixedWidth(259);
    menu->setStyleSheet(
            QStringLiteral("QMenu#shwo_CountryMenu{background: #eeeeee;border: 0.5px solid #EBEBEB;border-radius: 8px;}"));
    menu->move(m_codeButton->mapToGlobal(QPoint(0, m_codeButton->height() + 4)));
    connect(menu, &LoginCountryComboxListMenu::normalComboxListItemSelected, this,
            &Stack0Login::on_showCountryListItemSelected);
    // A menu is made per click; it goes once it hides.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // A menu still there from an earlier click goes first; if it has already deleted itself, the
    // pointer is null and delete does nothing. Only then may the pointer take the new menu, or the
    // page would lose its hold on the old one.
    delete m_countryMenu.data();
    m_countryMenu = menu;
    menu->show();
}

LoginCountryComboxListMenu *Stack0Login::countryMenu() const
{
    return m_countryMenu.data();
}

void Stack0Login::on_showCountryListItemSelected(QIcon icon, QString str)
{
    m_flagLabel->setPixmap(icon.pixmap(m_flagLabel->size()));
    // Takes what follows the last plus sign: "Singapore +65" gives 65. Without a plus sign
    // lastIndexOf() is -1, so mid(0) takes the whole text.
    const QString code = str.mid(str.lastIndexOf(QLatin1Char('+')) + 1);
    m_codeLabel->setText(QStringLiteral("+") + code);
    // Going through a number drops leading zeros, so 0065 becomes 65 and submit() pads it again. A
    // text that is not a number gives 0.
    m_callingCode = QString::number(code.toUInt());
}

void Stack0Login::on_black(int) {}

GoogleAuth *Stack0Login::googleAuth() const
{
    // Creates nothing: null once the pop-up is destroyed, unlike googleAuthPop().
    return m_googleAuth.data();
}

GoogleAuth *Stack0Login::googleAuthPop()
{
    if (!m_googleAuth) {
        // Over the whole sign-in view when there is one.
        m_googleAuth = new GoogleAuth(parentWidget() ? parentWidget() : this);
        // Connected once per pop-up, inside the branch; connecting at each call would send one
        // token several times.
        connect(m_googleAuth.data(), &GoogleAuth::sg_accessToken, this,
                [this](const QString &token) { emit sg_loging(token, QString::fromLatin1(kStack0LoginGoogleType)); });
    }
    return m_googleAuth;
}

void Stack0Login::setCountryLists(QJsonArray commonly, QJsonArray all)
{
    std::vector<QJsonValue> sorted(all.begin(), all.end());
    // Ascending by calling code. The sort is stable, so countries with the same code keep the
    // order they came in, and that order decides which flag onIpLocationReply() finds first: codes
    // 65, 1 (A), 1 (B) become 1 (A), 1 (B), 65. A missing or non-numeric code counts as 0.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonValue &a, const QJsonValue &b) {
        return a.toObject().value(QStringLiteral("country_code")).toInt()
               < b.toObject().value(QStringLiteral("country_code")).toInt();
    });
    QJsonArray ordered;
    for (const QJsonValue &country : sorted)
        ordered.append(country);
    // Both lists are stored before the lookup starts, because its reply searches m_allCountries.
    // The common list keeps the order it was given.
    m_allCountries = ordered;
    m_commonlyCountries = commonly;
    getLocalCode();
}

void Stack0Login::getLocalCode()
{
    LOG_LINE(QStringLiteral("getLocalCode"));
    // The reply may come after the page is gone; the guarded pointer is null then and the reply is
    // dropped. An error is only logged, and the code on show stays. LoginView fills the lists when
    // it is built and again on the cloud's answer, so this can run more than once.
    QPointer<Stack0Login> page(this);
    HttpService::instance()
            ->get(QString::fromLatin1(kStack0LoginIpLocationPath))
            .onResponse([page](QByteArray data) {
                if (page)
                    page->onIpLocationReply(data);
            })
            .onError([](QString error) { LOG_LINE(QStringLiteral("getLocalCode error=%1").arg(error)); })
            .execDirect();
}

void Stack0Login::onIpLocationReply(const QByteArray &data)
{
    ipLocationEntity bean;
    ResponseResult result;
    result.bean = &bean;
    const bool succ = parseResponse(data, result);
    LOG_LINE(QStringLiteral("succ=%1 code=%2").arg(succ).arg(bean.code));
    // A failed reply or a code of 0 or less leaves flag, label and m_callingCode as they were.
    if (!succ || bean.code <= 0)
        return;
    m_callingCode = QString::number(bean.code);
    // The first entry with the code wins; with no match the empty flag stays, but the code is
    // still used. For 65 the path ends in Singapore.png if that entry's English name is Singapore.
    QString path = QString::fromLatin1(kStack0LoginEmptyFlag);
    for (const QJsonValue &value : qAsConst(m_allCountries)) {
        const QJsonObject country = value.toObject();
        if (country.value(QStringLiteral("country_code")).toInt() == bean.code) {
            path = QString::fromLatin1(kStack0LoginFlagPath).arg(country.value(QStringLiteral("country_name_en")).toString());
            break;
        }
    }
    emit sg_localCode(QString::number(bean.code), path);
}

void Stack0Login::onLocalCode(const QString &code, const QString &path)
{
    // Label and m_callingCode change together, so submit() sends the code the user sees.
    m_flagLabel->setPixmap(QPixmap(path));
    m_callingCode = code;
    m_codeLabel->setText(QStringLiteral("+") + code);
}
