/*
 * Tests backing up and restoring the program's keyed database. The tests drive the two backup
 * dialogs, the store functions under them and the main window's home-page links. Each test builds
 * a Fixture: a temporary program folder with a small bank and an open data module. Before each
 * call that would show a file dialog or a message box, the test queues the answer through that
 * box's seam. cleanup() fails a test that leaves any answer unused. init() fixes the clock, so the
 * suggested backup names carry a known date. A failed restore must leave the working file's bytes,
 * the open connection and the data folder as they were.
 */
#include "app/BackupDialogs.h"
#include "store/ExamDate.h"
#include "app/MainWindow.h"
#include "base/Clock.h"
#include "collections/CollectionArea.h"
#include "pages/PageView.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/Schema.h"
#include "support/BankBuilder.h"
#include "support/HostileText.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "ui/FileDialog.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

using namespace app;
using ui::FileDialogSeam;
using ui::MessageBoxSeam;

namespace {

// Every database these tests create, back up or open uses this key. Only the otherkey case of
// wrongFileKeepsTheDatabase uses another one.
const QString kKey = QStringLiteral("test-key");

QString prefix()
{
    // The name a backup carries. suggestedBackupName appends the date as eight digits, so
    // 2024-03-05 gives this prefix plus 20240305. isBackupPath accepts a path where the prefix
    // appears, even as a folder name.
    return QStringLiteral("墨岚题苑医药软件数据备份");
}

// A program folder with a small bank: two tree nodes and one favourite.
struct Fixture {
    testsupport::TempProgramFolder folder;
    QTemporaryDir elsewhere; // where the user keeps backups
    std::unique_ptr<store::TDm_Sqlite> dm;

    Fixture()
    {
        {
            // The bank is written through a connection of its own, and that connection closes at
            // the end of this block, before the data module opens the same file.
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            // Node 100 has parent -1 and is shown later as the top node; 110 sits under it. The
            // one favourite on 110 makes favourites() start at 1.
            testsupport::BankBuilder(db)
                .node(100, -1, "题库", 1, 0)
                .node(110, 100, "药理学", 1, 0)
                .collect(5, 1, 110, 1);
        }
        dm = std::make_unique<store::TDm_Sqlite>(folder.path(), kKey);
        dm->open();
    }

    QString backupPath(const QString &name = QString()) const
    {
        // Without a name, the path is the prefix with the date 20261218 in the user's backup
        // folder.
        return elsewhere.filePath(name.isEmpty() ? prefix() + QStringLiteral("20261218") : name);
    }

    qint64 favourites() const
    {
        // Counts through the data module's connection. The tests read this count to tell the live
        // data (3 favourites) from a restored backup (1 favourite).
        return testsupport::scalar(dm->db(), QStringLiteral("select count(*) from tbl_collect"));
    }

    // What is in the data folder besides the database.
    QStringList strayFiles() const
    {
        // Hidden files are listed too, so any file that a backup or restore leaves in the data
        // folder shows up. The database is taken out of the list, so an empty list means nothing
        // else is there.
        QStringList files = QDir(folder.path() + QStringLiteral("data")).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("Qm_Data.db3"));
        return files;
    }
};

using testsupport::onNextModal;
using testsupport::readFile;
using testsupport::writeFile;

// Enough rows that the file spans many pages.
void fillManyPages(store::Database &db)
{
    testsupport::BankBuilder bank(db);
    // This adds about 80 000 bytes of text. The callers check that spoilLatePages found the file
    // large enough.
    for (int i = 0; i < 200; ++i)
        bank.outlineText(i, QString(400, QLatin1Char('x')));
}

// Spoils 100 bytes of the third page from the end of `file`, where the rows
// written last lie; returns the file's new bytes.
QByteArray spoilLatePages(const QString &file)
{
    QByteArray bytes = readFile(file);
    // A file of 20 pages (81 920 bytes) or less is left unchanged and gives an empty array. The
    // callers treat an empty array as a failed set-up.
    if (bytes.size() <= 20 * 4096)
        return QByteArray();
    // For a 409 600-byte file (100 pages), bytes 397 412 to 397 511 change. That is 100 bytes into
    // the third page from the end.
    const qsizetype spoilt = bytes.size() - 3 * 4096 + 100;
    for (qsizetype i = spoilt; i < spoilt + 100; ++i)
        bytes[i] = char(bytes[i] ^ 0x5a);
    writeFile(file, bytes);
    return bytes;
}

// What SQLite's own check says of `file`, asked directly and not through the
// program's check, so that a fixture never relies on what it tests.
QString sqliteQuickCheck(const QString &file)
{
    store::Database db;
    db.open(file, kKey);
    store::Statement check = db.prepare(QStringLiteral("PRAGMA quick_check"));
    // Only the first row is read. It is "ok" for a sound file and otherwise the first problem
    // found; a statement with no row gives an empty string.
    return check.next() ? check.text(0) : QString();
}

// Backs `f` up to `target` through the dialog; returns what it said.
QString backUpThroughDialog(Fixture &f, const QString &target)
{
    // The answers are queued in the order the calls use them: the file choice before browsing,
    // then the OK for the result box before btnOKClick(). lastShown() then holds the result box's
    // text, whether the backup worked or not.
    TFrm_data_bak dialog(f.dm.get(), nullptr);
    FileDialogSeam::chooseNext(target);
    dialog.btnBrowseClick();
    MessageBoxSeam::answerNext(ui::ModalResult::OK);
    dialog.btnOKClick();
    return MessageBoxSeam::lastShown().text;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        MessageBoxSeam::reset();
        // A zero fade closes boxes at once, so a test never waits on them.
        MessageBoxSeam::setFadeDuration(0);
        FileDialogSeam::reset();
        // The fixed clock makes the suggested name end in 20240305.
        base::Clock::set(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    }
    void cleanup()
    {
        base::Clock::reset();
        // An answer still queued means that a box or dialog the test expected never came.
        QCOMPARE(MessageBoxSeam::pendingAnswers(), 0);
        QCOMPARE(FileDialogSeam::pendingAnswers(), 0);
    }

    void names()
    {
        QCOMPARE(store::suggestedBackupName(QDate(2024, 3, 5)), prefix() + QStringLiteral("20240305"));
        QVERIFY(store::isBackupPath(QStringLiteral("/home/u/") + prefix() + QStringLiteral("20240305")));
        // The prefix as a folder name also marks a backup, even when the file inside has the
        // working database's name.
        QVERIFY(store::isBackupPath(QStringLiteral("/home/u/") + prefix() + QStringLiteral("/Qm_Data.db3")));
        QVERIFY(!store::isBackupPath(QStringLiteral("/home/u/Qm_Data.db3")));
        // Only the start of the prefix is not enough.
        QVERIFY(!store::isBackupPath(QStringLiteral("/home/u/墨岚题苑医药软件数据20240305")));
    }

    void filterNamesDatabasesButShowsEveryFile()
    {
        ui::FileDialogRequest request;
        request.kind = ui::FileDialogRequest::Kind::Open;
        request.nameFilter = backupFileFilter();
        QFileDialog dialog;
        configureFileDialog(dialog, request);
        const QComboBox *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->count(), 1);
        // There is one type entry, labelled with *.db3.
        QCOMPARE(types->itemText(0), QStringLiteral("All files (*.db3)"));
        const QFileSystemModel *model = dialog.findChild<QFileSystemModel *>();
        QVERIFY(model);
        // The model's own filter is *, so a backup, which has no extension, still shows in the
        // list.
        QCOMPARE(model->nameFilters(), QStringList{QStringLiteral("*")});
    }

    void backupSuggestsADatedNameWithoutExtension()
    {
        Fixture f;
        TFrm_data_bak dialog(f.dm.get(), nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("数据备份"));
        QCOMPARE(dialog.size(), QSize(400, 200));
        QVERIFY(dialog.Edit1->isReadOnly());
        // Cancelling shows no box. The request still records what was asked: a save dialog with
        // the dated name and no overwrite prompt.
        FileDialogSeam::cancelNext();
        dialog.btnBrowseClick();
        const ui::FileDialogRequest asked = FileDialogSeam::requests().last();
        QCOMPARE(asked.kind, ui::FileDialogRequest::Kind::Save);
        QCOMPARE(asked.fileName, prefix() + QStringLiteral("20240305"));
        QCOMPARE(asked.nameFilter, backupFileFilter());
        QVERIFY(!asked.confirmOverwrite);
        QVERIFY(dialog.Edit1->text().isEmpty()); // cancelled: nothing chosen
    }

    void emptyPathsAreRefused()
    {
        Fixture f;
        TFrm_data_bak backup(f.dm.get(), nullptr);
        // An empty field is refused with a box, and the dialog is not accepted.
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        backup.btnOKClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("请选择备份路径！"));
        QCOMPARE(backup.result(), int(QDialog::Rejected));

        TFrm_data_huiF restore(f.dm.get(), nullptr);
        QVERIFY(!restore.Edit1->isReadOnly());
        // Blanks alone are refused just as an empty field is.
        restore.Edit1->setText(QStringLiteral("   "));
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        restore.btnOKClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("请选择恢复路径！"));
        QVERIFY(f.dm->isOpen());
        // Exactly two boxes, the two refusals: a refused restore shows nothing more and leaves the
        // connection open.
        QCOMPARE(MessageBoxSeam::shown().size(), 2);
    }

    void restoreTakesOnlyBackups()
    {
        Fixture f;
        TFrm_data_huiF dialog(f.dm.get(), nullptr);
        const QString good = f.backupPath();
        FileDialogSeam::chooseNext(good);
        dialog.btnBrowseClick();
        // The field shows the chosen path with the platform's separators.
        QCOMPARE(dialog.Edit1->text(), QDir::toNativeSeparators(good));

        FileDialogSeam::chooseNext(f.backupPath(QStringLiteral("Qm_Data.db3")));
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        // A second browse onto a name that is not a backup is refused. The field and chosenFile()
        // both keep the earlier good path.
        dialog.btnBrowseClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("请恢复您备份的文件！"));
        QCOMPARE(dialog.Edit1->text(), QDir::toNativeSeparators(good));
        QCOMPARE(dialog.chosenFile(), good);
    }

    void roundTrip()
    {
        Fixture f;
        const QString target = f.backupPath();
        // A file already under the target name is replaced without a question.
        writeFile(target, "an older backup of the same name");
        QCOMPARE(backUpThroughDialog(f, target), QStringLiteral("备份成功！"));
        QVERIFY(store::isProgramDatabase(target, kKey));
        QVERIFY(f.strayFiles().isEmpty());
        // The folder holds only the target name afterwards, so no copy made on the way is left
        // beside it.
        QVERIFY(QDir(f.elsewhere.path()).entryList(QDir::Files) == QStringList{QFileInfo(target).fileName()});

        // The user goes on working, then puts the backup back.
        testsupport::BankBuilder(f.dm->db()).collect(6, 1, 110, 1).collect(7, 1, 110, 3);
        f.dm->db().exec(QStringLiteral("update ICOM_QUESTION_TREE_TABLE set TREE_TITLE = '改过' where TREE_ID = 110"));
        QCOMPARE(f.favourites(), 3);

        TFrm_data_huiF dialog(f.dm.get(), nullptr);
        // The spy counts the restored signal. A failed restore must not emit it.
        QSignalSpy restored(&dialog, &TFrm_data_huiF::restored);
        FileDialogSeam::chooseNext(target);
        dialog.btnBrowseClick();
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        dialog.btnOKClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("成功恢复数据！"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(restored.size(), 1);

        QVERIFY(f.dm->isOpen());
        // Back to the backup's single favourite.
        QCOMPARE(f.favourites(), 1);
        // The data module's trees were read again from the restored file.
        QCOMPARE(f.dm->questionTree().size(), 2);
        // Node 110's title is back to the one it had when the backup was made.
        QCOMPARE(f.dm->questionTree().at(1).title, QStringLiteral("药理学"));
        QVERIFY(f.strayFiles().isEmpty());
        // The backup itself is untouched and can be restored again.
        QVERIFY(store::isProgramDatabase(target, kKey));
    }

    void backupDuringAWriteIsRefused()
    {
        // A copy taken while a write is under way could hold half of it.
        Fixture f;
        // The open transaction holds an uncommitted favourite. While BEGIN is open, the backup is
        // refused and no target is written; after ROLLBACK the same backup works.
        f.dm->db().exec(QStringLiteral("BEGIN"));
        testsupport::BankBuilder(f.dm->db()).collect(8, 1, 110, 1);
        const QString target = f.backupPath();
        QCOMPARE(backUpThroughDialog(f, target), QStringLiteral("备份失败，请重试！"));
        QVERIFY(!QFile::exists(target));
        f.dm->db().exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(backUpThroughDialog(f, target), QStringLiteral("备份成功！"));
    }

    void failedBackupKeepsTheDialogAndTheOldFile()
    {
        Fixture f;
        TFrm_data_bak dialog(f.dm.get(), nullptr);
        // The target lies in a folder that does not exist, so the write fails and the dialog stays
        // unaccepted.
        const QString intoMissingFolder = f.elsewhere.filePath(QStringLiteral("gone/") + prefix());
        FileDialogSeam::chooseNext(intoMissingFolder);
        dialog.btnBrowseClick();
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        dialog.btnOKClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("备份失败，请重试！"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        // Onto the database itself: refused, and the connection still writes
        // to the file that carries the name.
        QCOMPARE(backUpThroughDialog(f, f.folder.databasePath()), QStringLiteral("备份失败，请重试！"));
        testsupport::BankBuilder(f.dm->db()).collect(8, 1, 110, 1);
        // Reopening reads the file by its name. Two favourites prove that the row added after the
        // refused backup landed in that file.
        f.dm->open();
        QCOMPARE(f.favourites(), 2);

        // A database that cannot be read: the earlier backup of that name stays.
        const QString target = f.backupPath();
        writeFile(target, "earlier backup");
        f.dm->close();
        // The module is closed first; then the database file is removed, so the backup has nothing
        // to read.
        QVERIFY(QFile::remove(f.folder.databasePath()));
        QCOMPARE(backUpThroughDialog(f, target), QStringLiteral("备份失败，请重试！"));
        QCOMPARE(readFile(target), QByteArray("earlier backup"));
        QCOMPARE(QDir(f.elsewhere.path()).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
    }

    void wrongFileKeepsTheDatabase_data()
    {
        // Each row is a bad source of its own kind. Every kind must fail with the same box and
        // leave the working database untouched.
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("database with another key") << "otherkey";
        QTest::newRow("half a backup") << "truncated";
        QTest::newRow("database of another program") << "foreign";
        QTest::newRow("file gone since it was chosen") << "gone";
        QTest::newRow("bank that passes the check but does not open") << "nosyllabus";
        QTest::newRow("plain SQLite file") << "plain";
        QTest::newRow("tree table of other columns") << "columns";
        QTest::newRow("folder of that name") << "folder";
        QTest::newRow("bank that opens but is damaged further in") << "latedamage";
    }
    void wrongFileKeepsTheDatabase()
    {
        QFETCH(QString, kind);
        Fixture f;
        const QString source = f.backupPath();
        if (kind == QLatin1String("text")) {
            writeFile(source, "这不是数据库\n");
        } else if (kind == QLatin1String("empty")) {
            writeFile(source, QByteArray());
        } else if (kind == QLatin1String("otherkey") || kind == QLatin1String("foreign")) {
            store::Database other;
            // otherkey is a full schema under another key. foreign has the right key but holds
            // only an unrelated table.
            other.open(source, kind == QLatin1String("otherkey") ? QStringLiteral("another-key") : kKey,
                       store::Database::OpenMode::CreateIfMissing);
            if (kind == QLatin1String("otherkey"))
                store::createSchema(other);
            else
                other.exec(QStringLiteral("create table notes (x text)"));
        } else if (kind == QLatin1String("nosyllabus")) {
            QCOMPARE(backUpThroughDialog(f, source), QStringLiteral("备份成功！"));
            store::Database other;
            other.open(source, kKey);
            // A real backup with its outline table dropped. It still passes isProgramDatabase, so
            // only opening it as the data module finds the fault.
            other.exec(QStringLiteral("drop table ICOM_OUTLINE_TABLE"));
            QVERIFY(store::isProgramDatabase(source, kKey));
        } else if (kind == QLatin1String("plain")) {
            // An unkeyed SQLite file whose tree table has a single column.
            QVERIFY(testsupport::writePlainSqlite(source, "create table ICOM_QUESTION_TREE_TABLE (TREE_ID INTEGER)"));
        } else if (kind == QLatin1String("columns")) {
            QCOMPARE(backUpThroughDialog(f, source), QStringLiteral("备份成功！"));
            store::Database other;
            other.open(source, kKey);
            other.exec(QStringLiteral("drop table ICOM_QUESTION_TREE_TABLE"));
            // The tree table is replaced by one with other column names.
            other.exec(QStringLiteral("create table ICOM_QUESTION_TREE_TABLE (ID INTEGER, NAME TEXT)"));
        } else if (kind == QLatin1String("folder")) {
            // A folder carries the backup name.
            QVERIFY(QDir().mkpath(source));
        } else if (kind == QLatin1String("latedamage")) {
            // Questions fill the last pages; the data module reads none of
            // them when it opens, so only the check before the swap sees the damage.
            testsupport::BankBuilder bank(f.dm->db());
            // 200 questions of 400 characters fill the last pages of the file.
            for (int i = 1; i <= 200; ++i)
                bank.single(testsupport::Question(9000 + i, 110, i, QString(400, QLatin1Char('x'))));
            QCOMPARE(backUpThroughDialog(f, source), QStringLiteral("备份成功！"));
            const QByteArray bytes = spoilLatePages(source);
            QVERIFY(!bytes.isEmpty());
            QVERIFY(sqliteQuickCheck(source) != QLatin1String("ok"));
            // The spoilt bytes are opened as a data module in another folder. If that open threw,
            // the damage would sit where opening reads, and this case would not reach the check
            // made before the swap.
            QTemporaryDir probeFolder;
            writeFile(store::TDm_Sqlite::databasePath(probeFolder.path()), bytes);
            store::TDm_Sqlite probe(probeFolder.path(), kKey);
            try {
                probe.open();
            } catch (const store::DbError &e) {
                QFAIL(qPrintable(QStringLiteral("the damage should lie past what opening reads: ") + e.message()));
            }
        } else if (kind == QLatin1String("truncated")) {
            fillManyPages(f.dm->db());
            QCOMPARE(backUpThroughDialog(f, source), QStringLiteral("备份成功！"));
            const QByteArray whole = readFile(source);
            // Half the bytes of a many-page backup.
            writeFile(source, whole.left(whole.size() / 2));
        }
        // The working file's bytes before the attempt; they must be the same after it.
        const QByteArray before = readFile(f.folder.databasePath());

        TFrm_data_huiF dialog(f.dm.get(), nullptr);
        QSignalSpy restored(&dialog, &TFrm_data_huiF::restored);
        if (kind == QLatin1String("gone")) {
            // The file exists when it is browsed and is removed before OK, so the restore meets a
            // file that is gone.
            writeFile(source, "x");
            FileDialogSeam::chooseNext(source);
            dialog.btnBrowseClick();
            QVERIFY(QFile::remove(source));
        } else {
            FileDialogSeam::chooseNext(source);
            dialog.btnBrowseClick();
        }
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        // The box keeps its fixed words; the log names the file and what is
        // wrong with it: for a damaged bank, what the integrity check found.
        QString logged = QStringLiteral("restore failed: .*%1").arg(QRegularExpression::escape(QFileInfo(source).fileName()));
        if (kind == QLatin1String("latedamage"))
            logged += QStringLiteral(" is damaged: \\S");
        // QTest also fails the test if no such warning comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        dialog.btnOKClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("恢复失败，请重试!"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(restored.size(), 0);

        // The old database is in place, open, and still takes writes.
        QCOMPARE(readFile(f.folder.databasePath()), before);
        QVERIFY(f.dm->isOpen());
        QCOMPARE(f.favourites(), 1);
        // A new favourite moves the count from 1 to 2, so the connection still writes.
        testsupport::BankBuilder(f.dm->db()).collect(9, 1, 110, 1);
        QCOMPARE(f.favourites(), 2);
        QVERIFY2(f.strayFiles().isEmpty(), qPrintable(f.strayFiles().join(QLatin1Char(' '))));
    }

    void restorePutsBackTheFileTheFieldNames()
    {
        Fixture f;
        const QString browsed = f.backupPath();
        const QString typed = f.backupPath(prefix() + QStringLiteral("20261219"));
        // The browsed backup holds 1 favourite; the typed one, made after another favourite was
        // added, holds 2.
        QCOMPARE(backUpThroughDialog(f, browsed), QStringLiteral("备份成功！"));
        testsupport::BankBuilder(f.dm->db()).collect(6, 1, 110, 1);
        QCOMPARE(backUpThroughDialog(f, typed), QStringLiteral("备份成功！"));
        // With no favourites left, the count after a restore shows which backup came back: 2 means
        // the typed one.
        f.dm->db().exec(QStringLiteral("delete from tbl_collect"));

        TFrm_data_huiF dialog(f.dm.get(), nullptr);
        // Typed without browsing, with blanks around it: that file.
        dialog.Edit1->setText(QStringLiteral("  ") + typed + QStringLiteral(" "));
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        dialog.btnOKClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("成功恢复数据！"));
        QCOMPARE(f.favourites(), 2);

        // Browsed, then the field edited: the edited path, not the browsed one.
        f.dm->db().exec(QStringLiteral("delete from tbl_collect"));
        FileDialogSeam::chooseNext(browsed);
        dialog.btnBrowseClick();
        // The edited field wins: 2 favourites from the typed backup, not 1 from the browsed one.
        dialog.Edit1->setText(typed);
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        dialog.btnOKClick();
        QCOMPARE(f.favourites(), 2);

        // A typed path without the backup name is refused as a browsed one is.
        const QString plain = f.backupPath(QStringLiteral("Qm_Data.db3"));
        // A true backup copied under the working database's name. Its content is good, but its
        // name is refused, so the count stays 2.
        QVERIFY(QFile::copy(browsed, plain));
        dialog.Edit1->setText(plain);
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        dialog.btnOKClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("请恢复您备份的文件！"));
        QCOMPARE(f.favourites(), 2);

        // A typed backup name that is not there: the restore fails.
        dialog.Edit1->setText(f.backupPath(prefix() + QStringLiteral("19990101")));
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        dialog.btnOKClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("恢复失败，请重试!"));
        QCOMPARE(f.favourites(), 2);
    }

    void restoreKeepsAWholeDatabaseUnderItsNameAtEveryStep()
    {
        // At each step of the swap the folder is copied as a crash at that
        // moment would leave it; each copy must open, after start-up's repair,
        // on the old data or on the restored data, never on nothing.
        Fixture f;
        const QString target = f.backupPath();
        QCOMPARE(backUpThroughDialog(f, target), QStringLiteral("备份成功！"));
        // Two more favourites make 3 in the live file against 1 in the backup, so each crash copy
        // shows which data it holds.
        testsupport::BankBuilder(f.dm->db()).collect(6, 1, 110, 1).collect(7, 1, 110, 1);
        const QString data = f.folder.path() + QStringLiteral("data");

        QStringList steps;
        QList<std::shared_ptr<QTemporaryDir>> crashes;
        QStringList withoutDatabase;
        // Called at each named step of the swap. The observer records the step and notes whether
        // the database name is missing. It then copies every file of the data folder, hidden ones
        // included, into a fresh temporary folder.
        store::setRestoreStepObserver([&](const QString &step) {
            steps << step;
            if (!QFileInfo::exists(f.folder.databasePath()))
                withoutDatabase << step;
            auto copy = std::make_shared<QTemporaryDir>();
            for (const QString &name : QDir(data).entryList(QDir::Files | QDir::Hidden))
                QFile::copy(QDir(data).filePath(name), copy->filePath(name));
            crashes << copy;
        });
        QString error;
        const bool restored = store::restoreDatabase(*f.dm, target, &error);
        // The observer is cleared before any check, because a failing QVERIFY returns early and
        // would leave it set for later tests.
        store::setRestoreStepObserver(nullptr);
        QVERIFY2(restored, qPrintable(error));
        QCOMPARE(steps, (QStringList{QStringLiteral("old file kept"), QStringLiteral("new file in place"),
                                     QStringLiteral("new file opened"), QStringLiteral("kept copy removed")}));
        QCOMPARE(withoutDatabase, QStringList());
        QCOMPARE(f.favourites(), 1);
        QVERIFY(f.strayFiles().isEmpty());

        QList<qint64> found;
        for (const auto &crash : crashes) {
            const QString database = crash->filePath(QStringLiteral("Qm_Data.db3"));
            // recoverKeptCopy does what start-up does on each copy; it must not report Failed.
            QVERIFY(store::recoverKeptCopy(database) != store::KeptCopyRecovery::Failed);
            store::Database db;
            db.open(database, kKey);
            store::Statement st = db.prepare(QStringLiteral("select count(*) from tbl_collect"));
            QVERIFY(st.next());
            found << st.integer(0);
        }
        // Old data until the new file has its name, restored data after.
        QCOMPARE(found, (QList<qint64>{3, 1, 1, 1}));
    }

    void keptCopyIsPutBackOnlyWhenTheDatabaseIsMissing_data()
    {
        QTest::addColumn<bool>("database");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QByteArray>("afterwards"); // what the database name holds then
        // Each row says whether the database and the kept copy exist, what recoverKeptCopy
        // returns, and what the database name then holds. Only a missing database beside a kept
        // copy gives PutBack, with "old" moved back under the name.
        QTest::newRow("crash between two renames") << false << true << int(store::KeptCopyRecovery::PutBack)
                                                   << QByteArray("old");
        QTest::newRow("crash after the swap") << true << true << int(store::KeptCopyRecovery::NotNeeded)
                                              << QByteArray("new");
        QTest::newRow("nothing to mend") << true << false << int(store::KeptCopyRecovery::NotNeeded)
                                         << QByteArray("new");
        // With neither file, nothing is made: readFile then gives an empty array.
        QTest::newRow("no database at all") << false << false << int(store::KeptCopyRecovery::NotNeeded)
                                            << QByteArray();
    }
    void keptCopyIsPutBackOnlyWhenTheDatabaseIsMissing()
    {
        QFETCH(bool, database);
        QFETCH(bool, kept);
        QFETCH(int, expected);
        QFETCH(QByteArray, afterwards);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Qm_Data.db3"));
        if (database)
            writeFile(db, "new");
        if (kept)
            writeFile(store::keptCopyPath(db), "old");
        // What a restore cut short while taking in its copy leaves, and a file of the user's that looks alike.
        writeFile(dir.filePath(QStringLiteral("Qm_Data.db3.Ab3xYz.part")), "half");
        writeFile(dir.filePath(QStringLiteral("notes.db3.Ab3xYz.part")), "mine");
        QCOMPARE(int(store::recoverKeptCopy(db)), expected);
        QCOMPARE(readFile(db), afterwards);
        // The partial file named after the database is removed in every row. The user's file with
        // a similar name keeps its bytes.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Qm_Data.db3.Ab3xYz.part"))));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("notes.db3.Ab3xYz.part"))), QByteArray("mine"));
        // A copy beside a database that is there is left for the next restore.
        QCOMPARE(QFileInfo::exists(store::keptCopyPath(db)), database && kept);
    }

    void damagedDatabaseIsBackedUpAsItIs()
    {
        Fixture f;
        // Enough rows that the file spans many pages, then one in the middle spoilt.
        fillManyPages(f.dm->db());
        // The module is closed while the bytes change and opened again afterwards. Opening still
        // works because the damage lies late in the file, and quick_check confirms it is there.
        f.dm->close();
        const QByteArray bytes = spoilLatePages(f.folder.databasePath());
        QVERIFY(!bytes.isEmpty());
        f.dm->open();
        QVERIFY(sqliteQuickCheck(f.folder.databasePath()) != QLatin1String("ok"));

        const QString target = f.backupPath();
        writeFile(target, "earlier backup");
        TFrm_data_bak dialog(f.dm.get(), nullptr);
        FileDialogSeam::chooseNext(target);
        dialog.btnBrowseClick();
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        // Captures log lines from this point, so only what the backup logs is checked.
        testsupport::LogLines log;
        dialog.btnOKClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, backupOfDamagedDatabaseMessage());
        // A warning, not a plain notice; the log names the backup itself (not
        // the copy it was written through) and the first few problems only.
        QCOMPARE(MessageBoxSeam::lastShown().kind, ui::BoxKind::Warning);
        QVERIFY2(log.contains(target + QStringLiteral(" is damaged: ")), qPrintable(log.text()));
        QVERIFY2(!log.contains(QStringLiteral(".part")), qPrintable(log.text()));
        // The text after " is damaged: ", up to the end of that line, is what the check reported.
        // It must not be empty or start with "***".
        const QString told = log.text().section(QStringLiteral(" is damaged: "), 1).section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(!told.isEmpty() && !told.startsWith(QStringLiteral("***")), qPrintable(told));
        // The spoilt pages give many problems: three are told, the rest counted.
        QCOMPARE(told.count(QStringLiteral("; ")), 2);
        QVERIFY2(told.contains(QRegularExpression(QStringLiteral("\\(and \\d+ more\\)$"))), qPrintable(told));
        // A damaged database is still backed up and the dialog accepted. The target holds the same
        // bytes and opens with the key.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The copy is the file as it is, and it opens with the key.
        QCOMPARE(readFile(target), bytes);
        store::Database copy;
        copy.open(target, kKey);
        QCOMPARE(QDir(f.elsewhere.path()).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});

        // A damaged backup is still not put back over the working file.
        TFrm_data_huiF restore(f.dm.get(), nullptr);
        restore.Edit1->setText(target);
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        // Restoring that same damaged backup fails, with the usual failure box.
        restore.btnOKClick();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("恢复失败，请重试!"));
    }

    void homePageLinksOpenTheDialogs_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("dialog");
        // Three home-page links open the backup dialog and one opens the restore dialog; the
        // dialog is identified by the modal's objectName.
        QTest::newRow("Image1") << "Image1" << "TFrm_data_bak";
        QTest::newRow("Image10") << "Image10" << "TFrm_data_bak";
        QTest::newRow("Image17") << "Image17" << "TFrm_data_bak";
        QTest::newRow("Image12") << "Image12" << "TFrm_data_huiF";
    }
    void homePageLinksOpenTheDialogs()
    {
        QFETCH(QString, link);
        QFETCH(QString, dialog);
        Fixture f;
        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QString opened;
        // Records and closes the next modal window, so the click returns and the test goes on.
        onNextModal([&](QWidget *w) {
            opened = w->objectName();
            w->close();
        });
        auto *label = main.findChild<ui::LinkLabel *>(link);
        QVERIFY(label);
        // Emitting clicked() directly does what a mouse click on the link does.
        Q_EMIT label->clicked();
        QCOMPARE(opened, dialog);
    }

    void restoreFromTheHomePageRefreshesTheTreesAndEmptiesTheLists()
    {
        Fixture f;
        // Chapter 111 under 110 with question 5, a favourite shown in the
        // favourites tree.
        testsupport::BankBuilder(f.dm->db()).node(111, 110, "第一章", 1, 1);
        // The favourite moves to chapter 111, so the favourites tree reaches it three levels down.
        f.dm->db().exec(QStringLiteral("update tbl_collect set TREE_ID = 111"));
        testsupport::BankBuilder(f.dm->db())
            .single(testsupport::Question(5, 111, 1, "旧题干").explain("解析"), {{51, "A", "甲"}}, "A")
            .collectNode(100, -1, 1, "题库", 0, 1)
            .collectNode(110, 100, 1, "药理学", 0, 1)
            .collectNode(111, 110, 1, "第一章", 1, 1);
        // The backup keeps this exam date. The main window's countdown then shows a value that the
        // later change to June makes different.
        store::saveExamDate(f.dm->db(), QDate(2024, 4, 17));
        const QString target = f.backupPath();
        QCOMPARE(backUpThroughDialog(f, target), QStringLiteral("备份成功！"));
        // What a main window shows of the file the backup holds.
        QString backedUpCountdown;
        QString backedUpCount;
        {
            TFrm_Main before;
            before.setDataModule(f.dm.get());
            before.show();
            QVERIFY(QTest::qWaitForWindowExposed(&before));
            // Timer2 is stopped at once here too, as it is in the main window below.
            before.Timer2.stop();
            backedUpCountdown = before.lbl_showDate->text();
            backedUpCount = before.StatusPanel1->text();
        }
        f.dm->db().exec(QStringLiteral("update ICOM_QUESTION_TREE_TABLE set TREE_TITLE = '改过' where TREE_ID = 110"));
        store::saveExamDate(f.dm->db(), QDate(2024, 6, 1));
        testsupport::BankBuilder(f.dm->db()).single(testsupport::Question(6, 111, 2, "新题干"), {{61, "A", "甲"}}, "A");
        // The module is opened again, so what it reads matches the changed file.
        f.dm->open();

        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop(); // no update check in tests
        QCOMPARE(main.dxDBTreeView2->topLevelItem(0)->child(0)->text(0), QStringLiteral("改过"));
        QVERIFY(main.lbl_showDate->text() != backedUpCountdown);
        // Title, countdown and question count all differ from the backup now. The checks after the
        // restore can then show each one put back.
        QVERIFY(main.StatusPanel1->text() != backedUpCount);

        // The chapter list of 110, and the favourites page of chapter 111.
        main.dxDBTreeView2Click(main.dxDBTreeView2->topLevelItem(0)->child(0));
        // One question under chapter 111 gives one row in the chapter list of 110.
        QCOMPARE(main.CRDBGrid1->rowCount(), 1);
        Q_EMIT main.Img_MySC->clicked();
        QTreeWidgetItem *chapter = main.dxDBTreeView3->topLevelItem(0)->child(0)->child(0);
        QCOMPARE(chapter->text(0), QStringLiteral("第一章"));
        Q_EMIT main.dxDBTreeView3->itemClicked(chapter, 0);
        QVERIFY(pages::waitForLoad(*main.wb2, 20000));
        // The page shows question 5's old stem, which is read from the file that the restore
        // replaces.
        QVERIFY(main.wb2->browserPage()->pageText().contains(QStringLiteral("旧题干")));
        QVERIFY(main.collectionArea->pageChapter().has_value());
        // Back to the home page, where the restore link is.
        main.Img_HomePageClick();

        // The two queued answers are used inside the modal handler: browsing takes the file
        // choice, and OK takes the answer to the result box. Any other modal is closed.
        FileDialogSeam::chooseNext(target);
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        onNextModal([](QWidget *w) {
            auto *restore = qobject_cast<TFrm_data_huiF *>(w);
            if (!restore) {
                w->close();
                return;
            }
            restore->btnBrowseClick();
            restore->btnOKClick();
        });
        Q_EMIT main.Image12->clicked();
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("成功恢复数据！"));
        QCOMPARE(main.dxDBTreeView2->topLevelItem(0)->child(0)->text(0), QStringLiteral("药理学"));
        // The home page counts down to the restored file's date and counts its questions.
        QCOMPARE(main.lbl_showDate->text(), backedUpCountdown);
        QCOMPARE(main.StatusPanel1->text(), backedUpCount);
        // Rows of the replaced file are gone until their lists are used again.
        QCOMPARE(main.CRDBGrid1->rowCount(), 0);
        // The favourites tree is empty until its page is used again.
        QCOMPARE(main.dxDBTreeView3->topLevelItemCount(), 0);
        QVERIFY(!main.collectionArea->pageChapter().has_value());
        QVERIFY(!main.wb2->browserPage()->pageText().contains(QStringLiteral("旧题干")));
        // Used again, they read the restored file.
        Q_EMIT main.Img_MySC->clicked();
        QCOMPARE(main.dxDBTreeView3->topLevelItem(0)->text(0), QStringLiteral("题库"));
    }
};

ZT_PAGES_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
