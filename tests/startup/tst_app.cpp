#include "support/TestMain.h"
class AppTest : public QObject
{
    Q_OBJECT
};
NERBO_TEST_MAIN(AppTest)
#include "tst_app.moc"
