/*
 * Tests storing the exam date and the dialog that sets it. Each test builds a Fixture: an empty
 * program database opened through a data module. The tests fix the clock with base::Clock::set,
 * drive TFrm_SetDate or the main window with simulated clicks and keys, then check the saved row,
 * the countdown label, the recorded messages and the kept daily minutes. MinutesAnswer stands in
 * for the candidate whenever the daily-minutes dialog appears, and counts how often it was asked.
 * init and cleanup reset the message seams and the clock, so no state carries from one test to the
 * next.
 */
#include "store/ExamDate.h"
#include "app/MainLogic.h"
#include "app/MainWindow.h"
#include "app/SetDateDialog.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "support/HostileText.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>
#include <optional>

using namespace app;
using store::loadExamDate;
using store::readExamDate;
using store::saveExamDate;

namespace {

// The same key both creates the database file and opens it through the data module.
const QString kKey = QStringLiteral("test-key");

// A program folder whose database has every table and no rows.
struct Fixture {
    testsupport::TempProgramFolder folder;
    std::unique_ptr<store::TDm_Sqlite> dm;

    Fixture()
    {
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
        }
        dm = std::make_unique<store::TDm_Sqlite>(folder.path(), kKey);
        dm->open();
    }

    // Reads every row of TBL_SETDATE directly rather than through the store functions, so tests
    // can count rows and check their ids and raw KAOSDATE text.
    QList<QPair<qint64, QString>> rows() const
    {
        QList<QPair<qint64, QString>> out;
        store::Statement st = dm->db().prepare(QStringLiteral("select id, KAOSDATE from TBL_SETDATE"));
        while (st.next())
            out.append({st.integer(0), st.text(1)});
        return out;
    }
};

// Shows the dialog as the program does (its show fills it in).
bool showDialog(TFrm_SetDate &dialog)
{
    dialog.show();
    // Returns false if the window is never exposed, so callers wrap this in QVERIFY and fail early
    // instead of clicking an unshown dialog.
    return QTest::qWaitForWindowExposed(&dialog);
}

const QString kMinutesKey = QStringLiteral("study/daily_minutes");

// The minutes a day as kept in the settings; invalid while never kept.
QVariant keptMinutes()
{
    // The default is an empty QVariant, so isValid() tells a never-kept value apart from a kept 0.
    return base::Settings::value(kMinutesKey, QVariant());
}

// Answers 每日学习时间 as a candidate does, each time it is asked: with the
// keyboard, typing `minutes` over the field and pressing Enter, or, without
// minutes, a click on 取消.
struct MinutesAnswer : testsupport::AnswerEachShown {
    // With no minutes given, every answer is 取消; this is the default used by tests that only need
    // the question out of the way.
    explicit MinutesAnswer(std::optional<int> minutes = std::nullopt)
        : AnswerEachShown("app::TFrm_DailyMinutes", [minutes](QWidget *w) {
              auto *dialog = static_cast<TFrm_DailyMinutes *>(w);
              if (!minutes) {
                  QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
                  return;
              }
              // Ctrl+A selects the spin box text, so typed digits replace the shown 60 instead of
              // being added to it (90 would otherwise become 6090 or 6900).
              QTest::keyClick(dialog->Spn_Minutes, Qt::Key_A, Qt::ControlModifier);
              QTest::keyClicks(dialog->Spn_Minutes, QString::number(*minutes));
              QTest::keyClick(dialog->Spn_Minutes, Qt::Key_Return);
          })
    {
    }
};

} // namespace

// Each slot builds its own Fixture and widgets, so the tests share only the settings, the clock
// and the seams.
class TestExamDate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ui::PlainMessageSeam::reset();
        // Recording lets tests compare PlainMessageSeam::shown() against the exact message texts.
        ui::PlainMessageSeam::record(true);
        ui::MessageBoxSeam::reset();
        // A zero fade makes message boxes appear and go at once, so checks need not wait for an
        // animation.
        ui::MessageBoxSeam::setFadeDuration(0);
    }
    void cleanup()
    {
        // Tests fix the clock to 18 December 2026 15:00; without this reset, that time would stay
        // in force for the next test.
        base::Clock::reset();
        ui::PlainMessageSeam::reset();
    }

    void savingTwiceKeepsOneRow()
    {
        Fixture f;
        // On an empty table the load gives an invalid date, which the dialog and main window treat
        // as no date stored.
        QVERIFY(!loadExamDate(f.dm->db()).isValid());
        saveExamDate(f.dm->db(), QDate(2027, 5, 22));
        saveExamDate(f.dm->db(), QDate(2027, 10, 16));
        const auto rows = f.rows();
        QCOMPARE(rows.size(), 1);
        // However many saves are made, the single row has id 1.
        QCOMPARE(rows[0].first, 1);
        QCOMPARE(loadExamDate(f.dm->db()), QDate(2027, 10, 16));
        // Stored at midnight.
        QCOMPARE(readExamDate(f.dm->db()), QDateTime(QDate(2027, 10, 16), QTime(0, 0)));
    }

    void savingOverwritesTheRowTheCountdownReads()
    {
        // A file written elsewhere may carry a row with another id: it is
        // the row that is shown, so it is the row that is replaced.
        Fixture f;
        // The raw insert mimics a file from elsewhere: one row with id 7 and an old date,
        // bypassing saveExamDate.
        f.dm->db().exec(QStringLiteral("insert into TBL_SETDATE values (7, '2020-01-01 00:00:00')"));
        saveExamDate(f.dm->db(), QDate(2027, 5, 22));
        const auto rows = f.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].first, 1);
        QCOMPARE(loadExamDate(f.dm->db()), QDate(2027, 5, 22));
    }

    void storedDateShowsWhenTheMainWindowOpens_data()
    {
        // The string is inserted as is; an empty value skips the insert on the next line, so the
        // table has no rows.
        QTest::addColumn<QString>("stored"); // KAOSDATE as the file holds it; empty: no row
        QTest::addColumn<QString>("shown");
        // Now is the 18th of December 2026, 15:00.
        QTest::newRow("none stored: counts from now") << "" << "0";
        QTest::newRow("a week ahead") << "2026-12-25 00:00:00" << "6";
        QTest::newRow("into the next year") << "2027-05-22 00:00:00" << "154";
        QTest::newRow("passed") << "2026-12-01 00:00:00" << "-17";
    }
    void storedDateShowsWhenTheMainWindowOpens()
    {
        QFETCH(QString, stored);
        Fixture f;
        if (!stored.isEmpty())
            f.dm->db().prepare(QStringLiteral("insert into TBL_SETDATE values (1, ?)")).bind(1, stored).run();
        // The clock is set before the main window is built and shown, since the label is filled in
        // when it shows.
        base::Clock::set(QDateTime(QDate(2026, 12, 18), QTime(15, 0)));
        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        main.Timer2.stop();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTEST(main.lbl_showDate->text(), "shown");
    }

    void dialogOpensOnStoredDateOrToday()
    {
        Fixture f;
        base::Clock::set(QDateTime(QDate(2026, 12, 18), QTime(15, 0)));
        QLabel countdown(QStringLiteral("0"));
        TFrm_SetDate dialog(f.dm.get(), &countdown, nullptr);
        QVERIFY(showDialog(dialog));
        // With no row stored, the dialog opens on the clock's today, not the real date.
        QCOMPARE(dialog.Dk_SetDate->date(), QDate(2026, 12, 18));
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());

        // Reshowing the same dialog picks up the newly saved date, because showing fills the field
        // again.
        saveExamDate(f.dm->db(), QDate(2027, 5, 22));
        QVERIFY(showDialog(dialog));
        QCOMPARE(dialog.Dk_SetDate->date(), QDate(2027, 5, 22));
    }

    void okSavesAndShowsTheCountdown_data()
    {
        QTest::addColumn<QDate>("chosen");
        QTest::addColumn<QString>("shown");
        // Now is the 18th, 15:00.
        QTest::newRow("the 20th") << QDate(2026, 12, 20) << "1";
        QTest::newRow("tomorrow") << QDate(2026, 12, 19) << "0";
        QTest::newRow("today") << QDate(2026, 12, 18) << "0";
        QTest::newRow("yesterday") << QDate(2026, 12, 17) << "-1";
    }
    void okSavesAndShowsTheCountdown()
    {
        QFETCH(QDate, chosen);
        QFETCH(QString, shown);
        Fixture f;
        base::Clock::set(QDateTime(QDate(2026, 12, 18), QTime(15, 0)));
        // The label starts at 42, which none of the rows expect, so an unchanged label fails the
        // check.
        QLabel countdown(QStringLiteral("42"));
        TFrm_SetDate dialog(f.dm.get(), &countdown, nullptr);
        QVERIFY(showDialog(dialog));
        dialog.Dk_SetDate->setDate(chosen);
        const MinutesAnswer cancel;
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);

        // This is the first date saved in a fresh settings state, so the minutes are asked exactly
        // once even though the answer is 取消.
        QCOMPARE(cancel.shown(), 1);
        QCOMPARE(countdown.text(), shown);
        QCOMPARE(ui::PlainMessageSeam::shown(), QList<QString>{QStringLiteral("考试时间设定成功！！！")});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(loadExamDate(f.dm->db()), chosen);
        QCOMPARE(f.rows().size(), 1);
    }

    // Pasted or typed, no hostile text gets past the date field: what is
    // stored is the valid date the field shows, and no table changes shape.
    void hostileTextInTheDateField_data()
    {
        testsupport::addHostileTextRows();
    }
    void hostileTextInTheDateField()
    {
        QFETCH(QString, text);
        Fixture f;
        const QString schema = testsupport::schemaOf(f.dm->db());
        base::Clock::set(QDateTime(QDate(2026, 12, 18), QTime(15, 0)));
        QLabel countdown(QStringLiteral("42"));
        TFrm_SetDate dialog(f.dm.get(), &countdown, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The date edit's inner line edit is selected, so the paste replaces the whole shown text.
        QLineEdit *edit = dialog.Dk_SetDate->findChild<QLineEdit *>();
        QVERIFY(edit);
        edit->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(dialog.Dk_SetDate, Qt::Key_V, Qt::ControlModifier);
        // Typed too, as far as a keyboard can: its printable ASCII.
        QString typed;
        // Only the first 64 characters are typed, and of those only 0x20 to 0x7e, which is
        // printable ASCII.
        for (const QChar c : text.left(64))
            if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
                typed += c;
        QTest::keyClicks(dialog.Dk_SetDate, typed);
        const QDate shown = dialog.Dk_SetDate->date();
        // Whatever went in, the field must still hold a valid date; that date is what the save is
        // compared against.
        QVERIFY(shown.isValid());
        const MinutesAnswer cancel;
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);

        QCOMPARE(ui::PlainMessageSeam::shown(), QList<QString>{QStringLiteral("考试时间设定成功！！！")});
        QCOMPARE(loadExamDate(f.dm->db()), shown);
        QCOMPARE(f.rows().size(), 1);
        QVERIFY(countdown.text() != QStringLiteral("42"));
        // The schema text taken before the dialog opened must match exactly, so no hostile row
        // could have added, dropped or altered a table.
        QCOMPARE(testsupport::schemaOf(f.dm->db()), schema);
        // Clearing the clipboard keeps one row's hostile text from being pasted by a later test.
        QApplication::clipboard()->clear();
    }

    void cancelSavesNothing()
    {
        Fixture f;
        QLabel countdown(QStringLiteral("0"));
        TFrm_SetDate dialog(f.dm.get(), &countdown, nullptr);
        QVERIFY(showDialog(dialog));
        // A date is chosen before the cancel, so an empty table proves the cancel discarded it.
        dialog.Dk_SetDate->setDate(QDate(2030, 1, 1));
        const MinutesAnswer answer;
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(f.rows().isEmpty());
        // Without a date there is nothing to plan toward yet.
        QCOMPARE(answer.shown(), 0);
        QVERIFY(!keptMinutes().isValid());
        QCOMPARE(countdown.text(), QStringLiteral("0"));
        QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
    }

    void saveFailureKeepsTheDialogOpen()
    {
        Fixture f;
        // Dropping the table makes the save fail on a database that otherwise opens normally.
        f.dm->db().exec(QStringLiteral("drop table TBL_SETDATE"));
        QLabel countdown(QStringLiteral("0"));
        TFrm_SetDate dialog(f.dm.get(), &countdown, nullptr);
        QVERIFY(showDialog(dialog));
        // This pre-answers the error box the failed save is expected to show, so the modal box
        // does not block the click.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        const MinutesAnswer answer;
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(answer.shown(), 0);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::lastShown().kind, ui::BoxKind::Error);
        QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
        QCOMPARE(countdown.text(), QStringLiteral("0"));
        // The dialog stays open and never accepted, so the caller can still try again or cancel.
        QCOMPARE(dialog.result(), int(QDialog::Rejected)); // never accepted
    }

    void calendarSpeaksChineseAndStartsOnSunday()
    {
        Fixture f;
        TFrm_SetDate dialog(f.dm.get(), nullptr, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设置考试日期"));
        QCOMPARE(dialog.size(), QSize(389, 63));
        QVERIFY(dialog.Dk_SetDate->calendarPopup());
        const QLineEdit *text = dialog.Dk_SetDate->findChild<QLineEdit *>();
        // Only a read-only inner line edit passes this check.
        QVERIFY(text && text->isReadOnly());
        // No calendar while it is not wanted: a hidden one would follow the
        // date shown, and a screen reader would hear its cells.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.Dk_SetDate->findChild<QCalendarWidget *>());
        // The arrow opens it.
        QTest::mouseClick(dialog.Dk_SetDate, Qt::LeftButton, {},
                          QPoint(dialog.Dk_SetDate->width() - 6, dialog.Dk_SetDate->height() / 2));
        const QCalendarWidget *calendar = dialog.Dk_SetDate->findChild<QCalendarWidget *>();
        QVERIFY(calendar);
        // The popup appears after the click is handled, so the check retries until it is visible.
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(calendar->horizontalHeaderFormat(), QCalendarWidget::ShortDayNames);
        const QLocale names = calendar->locale();
        // In QLocale, day 1 is Monday and day 7 is Sunday, so these check both ends of the week's
        // names.
        QCOMPARE(names.dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
        QCOMPARE(names.dayName(7, QLocale::ShortFormat), QStringLiteral("周日"));
        QCOMPARE(names.standaloneMonthName(1, QLocale::LongFormat), QStringLiteral("一月"));
        QCOMPARE(names.standaloneMonthName(12, QLocale::LongFormat), QStringLiteral("十二月"));
    }

    void homePageLinkOpensTheDialog()
    {
        Fixture f;
        base::Clock::set(QDateTime(QDate(2026, 12, 18), QTime(15, 0)));
        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.lbl_showDate->text(), QStringLiteral("0"));

        QString opened;
        // Any other modal window is closed unanswered, so an unexpected dialog cannot hang the
        // test.
        testsupport::onNextModal([&opened](QWidget *w) {
            opened = w->objectName();
            auto *dialog = qobject_cast<TFrm_SetDate *>(w);
            if (!dialog) {
                w->close();
                return;
            }
            dialog->Dk_SetDate->setDate(QDate(2027, 1, 17));
            // OK is invoked directly, because the dialog is modal and this handler runs inside it.
            dialog->btnOKClick();
        });
        QPoint askedAt;
        const MinutesAnswer ninety(90);
        // A second answerer for the same dialog only records where the dialog appeared; ninety
        // still types the answer.
        const testsupport::AnswerEachShown where("app::TFrm_DailyMinutes", [&askedAt](QWidget *w) {
            askedAt = w->frameGeometry().center();
        });
        QTest::mouseClick(main.Label2, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(opened, QStringLiteral("TFrm_SetDate"));
        // From 15:00 on 18 December to 17 January midnight is 29 days 9 hours, so 29.
        QCOMPARE(main.lbl_showDate->text(), QStringLiteral("29"));
        QCOMPARE(loadExamDate(f.dm->db()), QDate(2027, 1, 17));
        QCOMPARE(ninety.shown(), 1);
        QCOMPARE(keptMinutes().toInt(), 90);
        // Asked over the main window, as the date was.
        QVERIFY2((askedAt - main.frameGeometry().center()).manhattanLength() < 40,
                 qPrintable(QStringLiteral("%1,%2").arg(askedAt.x()).arg(askedAt.y())));
    }

    // 每日学习时间 is asked when a date is first saved: Enter keeps the
    // minutes typed, 取消 the default of 60; either way it is kept and not
    // asked again on the next date, nor in a program folder that kept minutes.
    void dailyMinutesAskedOnce_data()
    {
        // A typed value of 0 stands for pressing 取消, which keeps the default 60 (see the
        // "cancelled" row).
        QTest::addColumn<int>("typed"); // 0: 取消
        QTest::addColumn<int>("kept");
        QTest::newRow("ninety minutes") << 90 << 90;
        QTest::newRow("cancelled") << 0 << 60;
        QTest::newRow("a quarter of an hour") << 15 << 15;
    }
    void dailyMinutesAskedOnce()
    {
        QFETCH(int, typed);
        QFETCH(int, kept);
        Fixture f;
        base::Clock::set(QDateTime(QDate(2026, 12, 18), QTime(15, 0)));
        QLabel countdown;
        TFrm_SetDate dialog(f.dm.get(), &countdown, nullptr);
        QVERIFY(!keptMinutes().isValid());
        {
            // The answerer is made before look, so look's filter is asked first. It reads the
            // title and the initial 60 before the answer types over it.
            const MinutesAnswer answer(typed ? std::optional<int>(typed) : std::nullopt);
            // Made last, so it looks first: the filter installed last is asked first.
            QString title;
            int shownValue = 0;
            const testsupport::AnswerEachShown look("app::TFrm_DailyMinutes", [&](QWidget *w) {
                title = w->windowTitle();
                shownValue = static_cast<TFrm_DailyMinutes *>(w)->Spn_Minutes->value();
            });
            QVERIFY(showDialog(dialog));
            dialog.Dk_SetDate->setDate(QDate(2027, 3, 1));
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
            QCOMPARE(answer.shown(), 1);
            QCOMPARE(title, QStringLiteral("每日学习时间"));
            QCOMPARE(shownValue, 60);
        }
        // Both answerers are gone at the end of the block, so the kept value reflects the single
        // answer given.
        QCOMPARE(keptMinutes().toInt(), kept);

        // A later date: the date is saved, the minutes are not asked for.
        const MinutesAnswer again(30);
        QVERIFY(showDialog(dialog));
        dialog.Dk_SetDate->setDate(QDate(2027, 4, 1));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QCOMPARE(loadExamDate(f.dm->db()), QDate(2027, 4, 1));
        QCOMPARE(again.shown(), 0);
        QCOMPARE(keptMinutes().toInt(), kept);
    }
};

ZT_PAGES_TEST_MAIN(TestExamDate)
#include "tst_examdate.moc"
