// A speech plug-in that lacks "writeData" and everything after it, for the loader's test.
#include <QString>

extern "C" {

Q_DECL_EXPORT void *createInst(QString, QString)
{
    return nullptr;
}

Q_DECL_EXPORT void destroyInst(void *) {}

Q_DECL_EXPORT void start(void *, QString, bool) {}

} // extern "C"
