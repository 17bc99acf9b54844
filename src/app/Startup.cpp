#include "app/Startup.h"

#include "app/AppLog.h"
#include "app/MainWindow.h"
#include "app/QuestionWiring.h"
#include "app/SingleInstance.h"
#include "app/Splash.h"
#include "base/Log.h"
#include "base/ProgramFolder.h"
#include "base/Settings.h"
#include "exam/EntryWindows.h"
#include "pages/PageScheme.h"
#include "store/Backup.h"
#include "store/DmSqlite.h"
#include "ui/Dialogs.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <memory>

namespace app {

namespace {
QStringList g_created;
}

const QStringList &creationOrder()
{
    return g_created;
}

namespace {

void logLine(const QString &text)
{
    try {
        WriteLog(text);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "log not written:" << e.what();
    }
}

} // namespace

void reportStartupError(const QString &text)
{
    logLine(text);
    ErrorDlg(text);
}

void logFolderMode()
{
    const bool portable = base::ProgramFolder::mode() == base::FolderMode::Portable;
    const QString line = portable ? QStringLiteral("便携方式：数据保存在程序文件夹 %1").arg(base::ProgramFolder::path())
                                  : QStringLiteral("安装方式：程序文件夹 %1，数据文件夹 %2")
                                        .arg(base::ProgramFolder::path(), base::ProgramFolder::dataPath());
    qCInfo(lcApp).noquote() << line;
    logLine(line);
}

void putBackKeptDatabase(const QString &database)
{
    QString error;
    switch (store::recoverKeptCopy(database, &error)) {
    case store::KeptCopyRecovery::NotNeeded:
        break;
    case store::KeptCopyRecovery::PutBack:
        logLine(QStringLiteral("数据库文件缺失，已放回数据还原前保留的副本：") + QDir::toNativeSeparators(database));
        break;
    case store::KeptCopyRecovery::Failed:
        logLine(QStringLiteral("数据库文件缺失，数据还原前保留的副本未能放回：") + error);
        break;
    }
}

ProgramRun::ProgramRun(int splashMs)
{
    g_created.clear();
    frmSplash = new TfrmSplash;
    g_created << QStringLiteral("TfrmSplash");
    QObject::connect(frmSplash, &QObject::destroyed, QCoreApplication::instance(), &QCoreApplication::quit);
    // Up before the work below, which it covers.
    frmSplash->show();

    m_main = std::make_unique<TFrm_Main>();
    Frm_Main = m_main.get();
    g_created << QStringLiteral("TFrm_Main");
    frmSplash->setMainWindow(m_main.get());
    // The renderer process comes up while the database is opened and read.
    m_main->startBrowser();

    // A restore cut short by a crash could leave the database under the name
    // of its kept copy only (earlier versions swapped the files in two
    // steps). Put back first: an installed copy would otherwise fill the
    // empty place with the template and the user's data would stay aside.
    putBackKeptDatabase(store::TDm_Sqlite::databasePath(base::ProgramFolder::dataPath()));
    m_openError = base::ProgramFolder::prepareDataFolder();
    logFolderMode();
    m_dm = std::make_unique<store::TDm_Sqlite>(base::ProgramFolder::dataPath(), base::Settings::databaseKey());
    store::Dm_Sqlite = m_dm.get();
    g_created << QStringLiteral("TDm_Sqlite");
    // Question pages show the bank's pictures from the open database.
    pages::setMediaSource([](const QString &hash) -> std::optional<store::media::Picture> {
        store::TDm_Sqlite *dm = store::Dm_Sqlite;
        return dm && dm->isOpen() ? store::media::find(dm->db(), hash) : std::nullopt;
    });
    if (m_openError.isEmpty()) {
        try {
            m_dm->open();
            if (m_dm->db().isReadOnly())
                m_openError = QStringLiteral("数据库文件为只读，练习记录、收藏和笔记将无法保存：%1")
                                  .arg(QDir::toNativeSeparators(m_dm->path()));
        } catch (const store::DbError &e) {
            m_openError = e.message();
        }
    }
    m_main->setDataModule(m_dm.get());
    // What the main window shows first, read now rather than once the
    // splash has gone.
    m_main->prepare();

    if (!m_openError.isEmpty()) {
        // Told once the main window is up, so the box is not lost behind the splash.
        const QString openError = m_openError;
        // The timers go with the main window: a run ended within their delay
        // neither tells an error to nobody nor reaches a data module gone.
        TFrm_Main *main = m_main.get();
        QObject::connect(frmSplash, &TfrmSplash::handedOver, main, [main, openError] {
            QTimer::singleShot(300, main, [openError] { reportStartupError(openError); });
        });

    } else {
        // An exam the program's end cut short is offered once the main window is up.
        store::TDm_Sqlite *dm = m_dm.get();
        TFrm_Main *main = m_main.get();
        QObject::connect(frmSplash, &TfrmSplash::handedOver, main, [main, dm] {
            QTimer::singleShot(300, main, [dm] {
                if (dm->isOpen() && !dm->db().isReadOnly())
                    exam::offerUnfinishedExam(dm->db(), examServices());
            });
        });
    }

    if (splashMs >= 0)
        frmSplash->timer()->start(splashMs);
}

ProgramRun::~ProgramRun()
{
    // A splash still up would hand over to a window that is gone.
    delete frmSplash;
    if (store::Dm_Sqlite == m_dm.get())
        store::Dm_Sqlite = nullptr;
}

void bringProgramToFront()
{
    // From the bottom up, so that the window taking input ends on top: the
    // main window (the splash before it), the exam over it, a box over both.
    QList<QWidget *> stack;
    if (frmSplash && frmSplash->isVisible())
        stack << frmSplash;
    if (Frm_Main && Frm_Main->isVisible())
        stack << Frm_Main;
    if (exam::Frm_PeopleMachineMain)
        stack << exam::Frm_PeopleMachineMain;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && !stack.contains(modal))
        stack << modal;
    for (QWidget *w : std::as_const(stack)) {
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
    }
    if (!stack.isEmpty())
        stack.last()->activateWindow();
}

int runProgram(int argc, char *argv[])
{
    // The web engine shares its GL contexts only when told before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // Only the name: a display name would be appended to every window's
    // caption by the platform ("墨岚题苑 — 知途学").
    QApplication::setApplicationName(QStringLiteral("知途学"));
    // The program ends when the splash, its first window, is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own boxes and file dialogs speak the program's language.
    ui::installQtTranslations(application);

    // Before anything reads or writes the data folder (a first start of an
    // installed copy fills it from the template).
    if (!CheckSingleInstance(base::ProgramFolder::dataPath(), bringProgramToFront))
        return 0;

    int code = 0;
    {
        ProgramRun run;
        code = QApplication::exec();
    }
    clearLockRecords();
    return code;
}

} // namespace app
