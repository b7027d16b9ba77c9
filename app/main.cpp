#include "startup/Startup.h"

#include <QtPlugin>

// The program's own image formats, linked in statically.
Q_IMPORT_PLUGIN(ApngPlugin)

int main(int argc, char *argv[])
{
    return Startup::run(argc, argv);
}
