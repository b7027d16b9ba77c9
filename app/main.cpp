#include "account/UserAccount.h"
#include "cloud/http/HttpService.h"
#include "config/ConfigParamSource.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The request base parameters take the interface language from the configuration model.
    ConfigParamSource baseParams;
    HttpService::setBaseParamSource(&baseParams);

    UserAccount::install();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("nerbo"));
    window.resize(1080, 720);
    window.show();
    const int code = app.exec();
    HttpService::setBaseParamSource(nullptr);
    return code;
}
