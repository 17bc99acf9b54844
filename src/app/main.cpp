#include "app/Startup.h"
#include "pages/PageScheme.h"

#include <QtGlobal>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // The web engine's sandbox cannot run for the super-user and the engine
    // would refuse to start; the pages we show are our own, built in memory.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web engine keeps its pages out of the accessibility tree on Linux
    // unless told before it starts; a screen reader could not read a question.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    // The web engine learns about the page scheme only before the
    // application object exists.
    pages::registerPageScheme();
    return app::runProgram(argc, argv);
}
