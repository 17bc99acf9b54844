#include "Startup.h"

#include "pages/PageScheme.h"

int main(int argc, char *argv[])
{
    // The web engine learns about the page scheme only before the
    // application object exists.
    pages::registerPageScheme();
    return app::runProgram(argc, argv);
}
