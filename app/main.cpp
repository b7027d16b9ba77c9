#include "account/UserAccount.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    UserAccount::install();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("nerbo"));
    window.resize(1080, 720);
    window.show();
    return app.exec();
}
