/*
 * Shows a "Paying..." panel while the package page runs in the browser, and can turn into the
 * hidden carrier of a support report. The constructor builds the panel; getView builds the page
 * address and hands it to the desktop. The report itself is the work of m_feedback: the public
 * slots pass their arguments on to it, and its upload result travels through this class's signal
 * and back. m_contact moves from None to Asking to Reporting and decides whether the end of the
 * support dialog or the end of the report deletes the pop-up.
 */
#include "ui/UpgradeWebView.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/VorxSetting.h"
#include "ui/FeedbackLogSender.h"
#include "ui/TechSupportDialog.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

namespace {

const char kUpgradeWebPaidStyle[] =
        "QPushButton{background: #086DE6;border: 0.5px solid #0764D4;border-radius: 6px;color: #EEEEEE;}"
        "QPushButton:hover{background: #4F9AF6;}"
        "QPushButton:pressed{background: #086DE6;}";
const char kUpgradeWebBottomStyle[] =
        "QPushButton{background: transparent;border: none;color: #555555;}"
        "QPushButton:hover{color: #111111;}"
        "QPushButton:pressed{color: #111111;}";

// value as the content of a JSON string: quotes, backslashes and control characters escaped.
QString upgradeWebJsonEscaped(const QString &value)
{
    // The value goes into a one-element array because QJsonDocument writes arrays and objects, not
    // bare strings. For a"b the compact text is ["a\"b"], 8 bytes; dropping two at each end leaves
    // the 4 bytes a\"b. An empty value gives [""], 4 bytes, and so an empty result.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(2, array.size() - 4)); // inside ["..."]
}

} // namespace

UpgradeWebView::UpgradeWebView(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("UpgradeWebView"));
    root->setFixedSize(480, 400);
    m_feedback = new FeedbackLogSender(this, FeedbackLogSender::UploadEnd::ByOwner);
    // The upload result makes a loop: the sender's signal is repeated as this class's own, whose
    // slot returns it to the sender through onUploadEnd. Dropping either of these two connections
    // breaks the loop, and the report does not go on after the upload.
    connect(m_feedback, &FeedbackLogSender::sg_uploadFileAsyncEnd, this, &UpgradeWebView::sg_uploadFileAsyncEnd);
    connect(this, &UpgradeWebView::sg_uploadFileAsyncEnd, this, &UpgradeWebView::onUploadFileAsyncEnd);
    connect(m_feedback, &FeedbackLogSender::sg_reportEnded, this, &UpgradeWebView::onReportEnded);

    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch();
    auto *picture = new QLabel(root);
    picture->setObjectName(QStringLiteral("payingImage"));
    picture->setFixedSize(120, 120);
    picture->setScaledContents(true);
    picture->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/paying.png")));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto *title = new QLabel(tr("Paying..."), root);
    title->setProperty("class", "t_20_m");
    title->setStyleSheet(QStringLiteral("QLabel{color: #111111;}"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(tr("After payment, click the button to close the pop-up"), root);
    hint->setProperty("class", "t_14");
    hint->setStyleSheet(QStringLiteral("QLabel{color: #555555;}"));
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    auto *paid = new QPushButton(tr("Paid"), root);
    paid->setObjectName(QStringLiteral("paidBtn"));
    paid->setFixedHeight(40);
    paid->setMinimumWidth(240);
    paid->setCursor(Qt::PointingHandCursor);
    paid->setStyleSheet(QString::fromLatin1(kUpgradeWebPaidStyle));
    column->addWidget(paid, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto *contact = new QPushButton(tr("Payment issues? Contact us"), root);
    contact->setObjectName(QStringLiteral("bottomBtn"));
    contact->setProperty("class", "t_14");
    contact->setFlat(true);
    contact->setCursor(Qt::PointingHandCursor);
    contact->setStyleSheet(QString::fromLatin1(kUpgradeWebBottomStyle));
    column->addWidget(contact, 0, Qt::AlignHCenter);
    column->addStretch();

    connect(paid, &QPushButton::clicked, this, &UpgradeWebView::closePop);
    connect(contact, &QPushButton::clicked, this, &UpgradeWebView::onContactClicked);
}

// Must cut the connections here: the children are deleted later, in the base destructors, and
// their destroyed signal would then call onSupportGone on an object whose own part is already
// gone.
UpgradeWebView::~UpgradeWebView()
{
    // The support dialog goes with this pop-up and has nothing more to tell it.
    for (TechSupportDialog *support : findChildren<TechSupportDialog *>(QString(), Qt::FindDirectChildrenOnly))
        disconnect(support, nullptr, this, nullptr);
}

QString UpgradeWebView::packageJson(const QString &token, const QString &name, const QString &language,
                                    const QString &tag, const QString &version)
{
    // The five values go into one arg call, which fills all markers in a single pass. With chained
    // calls, a user name containing "%3" would itself be taken for a marker and replaced by the
    // language. The quotes around each marker belong to the template, so the values must arrive
    // escaped but unquoted.
    return QStringLiteral("{\"token\":\"%1\",\"name\":\"%2\",\"language\":\"%3\",\"from\":\"windows\",\"tag\":\"%4\","
                          "\"version\":\"%5\"}")
            .arg(upgradeWebJsonEscaped(token), upgradeWebJsonEscaped(name), upgradeWebJsonEscaped(language),
                 upgradeWebJsonEscaped(tag), upgradeWebJsonEscaped(version));
}

QString UpgradeWebView::packageUrl()
{
    const QString base = SystemConfig::webBaseUrl();
    // QUrl gives the scheme in lower case, so "HTTPS" in the configured base passes too. The empty
    // result is the signal to getView not to open anything.
    if (QUrl(base).scheme() != QLatin1String("https"))
        return QString();
    UserManager *user = UserManager::instance();
    const QString language =
            VorxSetting::instance()->getValue(QStringLiteral("sys"), QStringLiteral("current_language")).toLower();
    const QString json = packageJson(user->token(), user->userName(), language, user->userTag(), SystemConfig::appVersion());
    // Two encodings, which the reader has to undo in reverse: Base64 first, then percent-encoding.
    // The opening {" becomes %7B%22 and then JTdCJTIy. Percent-encoding first means that Base64
    // sees ASCII only, whatever characters the user name has.
    const QByteArray code = QUrl::toPercentEncoding(json).toBase64();
    return base + QStringLiteral("vorx/package?code=") + QString::fromLatin1(code);
}

void UpgradeWebView::getView()
{
    const QString address = packageUrl();
    if (address.isEmpty()) {
        LOG_LINE(QStringLiteral("package page not opened: the web address is not https"));
        return;
    }
    // StrictMode takes the address exactly as built: an illegal character makes the QUrl invalid
    // instead of being silently corrected. The log line below gets the outcome alone, as 1 or 0.
    const bool opened = QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
    LOG_LINE(QStringLiteral("package page opened=%1").arg(opened));
}

void UpgradeWebView::closePop()
{
    LOG_LINE(QStringLiteral("onClosePop"));
    BasePopupDialog::closePop();
}

void UpgradeWebView::onSendLog(bool log, QString content, QString contact)
{
    // The state changes before the report starts, so that the support dialog's destruction no
    // longer deletes the pop-up, and a report that ends at once is already recognised. A call
    // without the contact link leaves None, and the pop-up then outlives the report.
    if (m_contact == Contact::Asking)
        m_contact = Contact::Reporting;
    m_feedback->onSendLog(log, content, contact);
}

void UpgradeWebView::filePermissionApply(QString filepath, QString content, QString contact)
{
    m_feedback->filePermissionApply(filepath, content, contact);
}

void UpgradeWebView::uploadFileAsync(QString filepath, OSSPermissionApplyBean bean, QString content, QString contact)
{
    m_feedback->uploadFileAsync(filepath, bean, content, contact);
}

void UpgradeWebView::feedback(QString content, QString contact, QString bucket, QString key, QString endp)
{
    m_feedback->feedback(content, contact, bucket, key, endp);
}

void UpgradeWebView::onUploadFileAsyncEnd(QString err, QString content, QString contact, OSSPermissionApplyBean bean,
                                          QString filepath)
{
    m_feedback->onUploadEnd(err, content, contact, bean, filepath);
}

void UpgradeWebView::onContactClicked()
{
    hide(); // for good: it stays only to carry the report
    // Set before the dialog exists, since both onSendLog and onSupportGone act only on Asking.
    m_contact = Contact::Asking;
    auto *support = new TechSupportDialog(this);
    connect(support, &TechSupportDialog::sg_sendLog, this, &UpgradeWebView::onSendLog);
    // destroyed comes however the dialog ends, after a sent report as well, which is why the slot
    // looks at the state.
    connect(support, &QObject::destroyed, this, &UpgradeWebView::onSupportGone);
    support->showPop();
}

// Runs from inside the support dialog's destruction, and that dialog is a child of this object;
// deleteLater puts off deleting the parent until the child has finished.
void UpgradeWebView::onSupportGone()
{
    // Closed without a report: nothing is left to carry.
    if (m_contact == Contact::Asking)
        deleteLater();
}

// deleteLater lets the sender finish emitting its signal before the pop-up goes.
void UpgradeWebView::onReportEnded()
{
    if (m_contact == Contact::Reporting)
        deleteLater();
}
