#include "ui/Translations.h"

#include "ui/UiLog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

bool installQtTranslations(QCoreApplication &application)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    bool base = false;
    // qtbase carries the dialogs and standard buttons; the web engine's own
    // file adds its page menus where the system has it.
    for (const char *module : {"qtbase", "qtwebengine"}) {
        auto *translator = new QTranslator(&application);
        if (translator->load(chinese, QString::fromLatin1(module), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            base = base || qstrcmp(module, "qtbase") == 0;
            continue;
        }
        delete translator;
        qCWarning(lcUi) << "no Chinese translation of" << module << "in" << folder;
    }
    return base;
}

} // namespace ui
