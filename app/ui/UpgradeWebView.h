#pragma once

#include "cloud/entity/sync/OSSPermissionApplyBean.h"
#include "ui/BasePopupDialog.h"

class FeedbackLogSender;

// The package purchase pop-up: each showPop opens the web site's package page in the
// desktop's browser, and the pop-up stays until the user says "Paid" (or closes it, also by
// a press outside). Its contact link hides it for good and opens the support dialog, whose
// report it then sends; it deletes itself once that report ended, or once the support
// dialog went without one. The package address carries the session token, so it is opened
// only on an https base address, only through the desktop's URL handler, and never logged.
// GUI thread only.
class UpgradeWebView : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit UpgradeWebView(QWidget *parent = nullptr);
    ~UpgradeWebView() override;

    // Opens the package page.
    void getView() override;

    // The package page address for the signed-in user; empty when the web base address is
    // not https.
    static QString packageUrl();
    // The JSON text the package page reads, each value escaped as a JSON string.
    static QString packageJson(const QString &token, const QString &name, const QString &language,
                               const QString &tag, const QString &version);

public slots:
    void closePop() override;
    // The support dialog's report, sent by the shared report procedure.
    void onSendLog(bool log, QString content, QString contact);
    void filePermissionApply(QString filepath, QString content, QString contact);
    void uploadFileAsync(QString filepath, OSSPermissionApplyBean bean, QString content, QString contact);
    void feedback(QString content, QString contact, QString bucket = QString(), QString key = QString(),
                  QString endp = QString());

signals:
    // The upload of filepath ended, err empty when the store holds the zip; relayed from the
    // report's sender and handled by the pop-up, which goes on with the report.
    void sg_uploadFileAsyncEnd(QString err, QString content, QString contact, OSSPermissionApplyBean bean,
                               QString filepath);

private:
    // After the contact link: the support dialog is up, then its report runs.
    enum class Contact { None, Asking, Reporting };

    void onContactClicked();
    void onSupportGone();
    void onReportEnded();
    void onUploadFileAsyncEnd(QString err, QString content, QString contact, OSSPermissionApplyBean bean,
                              QString filepath);

    FeedbackLogSender *m_feedback = nullptr;
    Contact m_contact = Contact::None;
};
