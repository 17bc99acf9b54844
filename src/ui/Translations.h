#pragma once

class QCoreApplication;

namespace ui {

// Qt's own texts in Chinese: the buttons of its message boxes ("确定",
// "取消"), its file dialogs, the page views' menus. Our own texts are
// Chinese already and stay as they are. False when the system has no
// Chinese translation of Qt (the texts then stay English); the reason is
// logged.
bool installQtTranslations(QCoreApplication &application);

} // namespace ui
