#pragma once

// main() for tests that show pages: the page scheme has to be registered
// before the application object exists, which QTEST_MAIN does not allow.
// Use ZT_PAGES_TEST_MAIN(TestClass) in place of QTEST_MAIN(TestClass).

#include "pages/PageScheme.h"

#include <QApplication>
#include <QtTest>

namespace testsupport {

// Headless defaults for running a page test by hand; CTest sets them too.
inline void preparePageTestEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    pages::registerPageScheme();
}

} // namespace testsupport

#define ZT_PAGES_TEST_MAIN(TestObject)                                                                                \
    int main(int argc, char *argv[])                                                                                 \
    {                                                                                                                \
        testsupport::preparePageTestEnvironment();                                                                   \
        QApplication app(argc, argv);                                                                                \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                     \
        TestObject tc;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                   \
        return QTest::qExec(&tc, argc, argv);                                                                        \
    }
