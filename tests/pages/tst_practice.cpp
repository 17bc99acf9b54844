/*
 * Drives the practice window over a temporary bank. initTestCase builds the program folder and
 * database once and fills two chapters, and every test shares that database, so a test that
 * changes tables puts them back. Most tests open a TFrm_Problem through open(), which waits for
 * the page to load. They then act through page script, real mouse input on the view's focus proxy,
 * or direct calls to wb1BeforeNavigate2, and check the answer boxes, counter labels, database
 * rows, recorded message boxes and log lines. boxPositions, commandParsing and
 * examAnswerCarriesTheChoice check pure functions without a window.
 */
#include "collections/PageCommands.h"
#include "pages/Commands.h"
#include "pages/PageScheme.h"
#include "pages/PageView.h"
#include "pages/PracticeLayout.h"
#include "pages/PracticeWindow.h"
#include "store/Database.h"
#include "store/Media.h"
#include "store/Schema.h"
#include "support/BankBuilder.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/Pictures.h"
#include "support/TestSupport.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QtTest>

using namespace pages;
using testsupport::attributeOf;
using testsupport::BankBuilder;
using testsupport::centreOf;
using testsupport::evaluate;
using testsupport::Question;
using testsupport::scalar;

namespace {

// Timeout in milliseconds for every wait on the page.
constexpr int kWait = 20000;

// Chapter 111 (kind 1) under 110 under 100: questions 501..503 numbered 1..3,
// right answers B, C and A.
void fillChapter(store::Database &db)
{
    BankBuilder bank(db);
    bank.node(100, -1, "题库", 1, 0)
        .node(110, 100, "药理学", 1, 0)
        .node(111, 110, "第一章 总论", 1, 1)
        .subjectType(1, 1, "A1型题");
    // Index i holds the right answer of question 501 + i, which is numbered i + 1 in its chapter.
    const char *const right[] = {"B", "C", "A"};
    for (int i = 0; i < 3; ++i) {
        const qint64 id = 501 + i;
        // Four options per question. The tests address them as answer_select_ followed by levelId
        // * 10 plus the letter's index, so option C of 502 is 5022.
        const QList<testsupport::Option> options = testsupport::letteredOptions(id, 4);
        bank.single(Question(id, 111, i + 1, QStringLiteral("题干%1").arg(i + 1)).explain("解析").config(1).subject(1),
                    options, right[i]);
    }
    // Chapter 112 (kind 2): 601 and 602, both right "BC".
    bank.node(112, 110, "第二章 多选", 2, 2);
    for (const qint64 id : {601, 602}) {
        const QList<testsupport::Option> options = testsupport::letteredOptions(id, 4);
        // Their numbers within the chapter are id - 600, that is 1 and 2.
        bank.multiple(Question(id, 112, id - 600, QStringLiteral("多选题干%1").arg(id)).config(1).subject(1), options,
                      QStringLiteral("BC"));
    }
}

// Where a test's answers go instead of the review log.
struct AnswerSink {
    // Answers are kept in arrival order, which the summaries compare.
    QList<PageAnswer> answers;
    QuestionActions actions()
    {
        // Starts from the collection actions, so favourites, notes and feedback work as usual;
        // only the recording of answers is replaced.
        QuestionActions a = collections::CollectionActions();
        // Captures the sink by pointer, so the sink must outlive every window that holds these
        // actions.
        a.recordAnswer = [this](store::Database &, const PageAnswer &answer, QWidget *) { answers.append(answer); };
        return a;
    }
    QStringList summary() const
    {
        QStringList out;
        // Each answer becomes "levelId letters verdict treeId/levelType", such as "502 A wrong
        // 111/1". The two-argument arg fills %2 and %3 at once.
        for (const PageAnswer &a : answers)
            out << QStringLiteral("%1 %2 %3 %4/%5")
                       .arg(a.levelId)
                       .arg(a.letters, a.right ? QStringLiteral("right") : QStringLiteral("wrong"))
                       .arg(a.chapter.treeId)
                       .arg(a.chapter.levelType);
        return out;
    }
};

} // namespace

class TestPractice : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    // Shared by all tests and by the windows they open. It is closed before the folder that holds
    // its file goes away.
    store::Database m_db;

    // The defaults open chapter 111 with its three questions. Callers pass 112 with level type 2
    // for the multiple-choice chapter.
    QPointer<TFrm_Problem> open(int problemCount = 3, QuestionActions actions = collections::CollectionActions(),
                                qint64 treeId = 111, int levelType = 1)
    {
        ChapterRecord chapter;
        chapter.treeId = treeId;
        chapter.levelType = levelType;
        chapter.problemCount = problemCount;
        chapter.title = QStringLiteral("第一章 总论");
        // The QPointer turns null once the window is deleted, which lets tests check that closing
        // frees it.
        QPointer<TFrm_Problem> w = new TFrm_Problem(m_db, chapter, std::move(actions));
        w->show();
        // A window that fails to show or load only logs a warning. The test goes on and fails at
        // its own checks.
        if (!QTest::qWaitForWindowExposed(w.data()) || !waitForLoad(*w->wb1, kWait))
            qWarning() << "practice page did not load";
        return w;
    }

    // Clicks option `letter` of question `levelId` (numbered levelId - 500) as
    // page script would; true once its box shows `verdict`.
    bool answer(TFrm_Problem &w, qint64 levelId, QChar letter, AnswerBox::State verdict)
    {
        // Example: question 502 with C gives option 5022, and the box of 502 is box 2.
        const qint64 option = levelId * 10 + (letter.unicode() - u'A');
        // The click runs in page script, so the page's own handlers and command flow run. The
        // trailing 0 gives the script a plain result.
        evaluate(*w.wb1, QStringLiteral("document.getElementById('answer_select_%1').click();0").arg(option));
        return QTest::qWaitFor([&] { return w.box(int(levelId - 500))->state() == verdict; }, kWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        testsupport::createDatabase(m_db, m_folder->databasePath(), QStringLiteral("k"));
        fillChapter(m_db);
    }
    void cleanupTestCase()
    {
        // Closed before the folder is removed, since the database file lives in it.
        m_db.close();
        m_folder.reset();
    }
    // Records plain messages instead of showing them, so tests can read what would have appeared.
    void init() { ui::PlainMessageSeam::record(true); }
    void cleanup() { ui::PlainMessageSeam::reset(); }

    // With 20 boxes there are six to a row, 30 px apart from x = 10, and rows are 35 px apart from
    // y = 111, so box 20 is in row 3, column 2, at (40, 216). Other totals use other tops and row
    // steps; 75 boxes, for instance, start at y = 110 with 35 px rows.
    void boxPositions_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("n");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("20: first") << 20 << 1 << QPoint(10, 111);
        QTest::newRow("20: sixth") << 20 << 6 << QPoint(160, 111);
        QTest::newRow("20: seventh") << 20 << 7 << QPoint(10, 146);
        QTest::newRow("20: 13th") << 20 << 13 << QPoint(10, 181);
        QTest::newRow("20: 20th") << 20 << 20 << QPoint(40, 216);
        QTest::newRow("50: row 2") << 50 << 7 << QPoint(10, 160);
        QTest::newRow("50: ninth row") << 50 << 49 << QPoint(10, 510);
        QTest::newRow("25: band 21-30") << 25 << 7 << QPoint(10, 140);
        QTest::newRow("55: band 51-60") << 55 << 7 << QPoint(10, 145);
        QTest::newRow("61: band 61-70, last box") << 61 << 61 << QPoint(10, 420);
        QTest::newRow("65: band 61-70, third row") << 65 << 13 << QPoint(10, 180);
        QTest::newRow("70: band 61-70") << 70 << 7 << QPoint(10, 150);
        QTest::newRow("71: band 71-80") << 71 << 7 << QPoint(10, 141);
        QTest::newRow("75: band 71-80, third row") << 75 << 14 << QPoint(40, 180);
        QTest::newRow("80: band 71-80, last box") << 80 << 80 << QPoint(40, 630);
        QTest::newRow("85: band 81-90") << 85 << 7 << QPoint(10, 145);
        QTest::newRow("95: band 91-100") << 95 << 7 << QPoint(10, 155);
        QTest::newRow("105: band 101-110") << 105 << 7 << QPoint(10, 145);
        QTest::newRow("300: above 110") << 300 << 7 << QPoint(10, 320);
        QTest::newRow("8: rows overlap") << 8 << 7 << QPoint(10, 134);
    }
    void boxPositions()
    {
        QFETCH(int, total);
        QFETCH(int, n);
        QFETCH(QPoint, at);
        QCOMPARE(boxPosition(n, total), at);
    }

    // The command set decides which prefixes are known: stat only in Practice, zans only in
    // Collection. A known prefix with a bad number keeps its kind but is invalid.
    void commandParsing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("code");
        using K = PageCommand::Kind;
        const int practice = int(CommandSet::Practice), collection = int(CommandSet::Collection),
                  exam = int(CommandSet::Exam);
        QTest::newRow("favourite") << "http://ctfk123/" << practice << int(K::Favourite) << true << qint64(123) << 0;
        QTest::newRow("feedback") << "http://ctsc7/" << practice << int(K::Feedback) << true << qint64(7) << 0;
        QTest::newRow("notes") << "http://note42/" << practice << int(K::Notes) << true << qint64(42) << 0;
        // For statistics, the number before "_" is the code and the one after it is the id: 12 and
        // 345 here.
        QTest::newRow("statistics") << "http://stat12_345/" << practice << int(K::Statistics) << true << qint64(345) << 12;
        QTest::newRow("collection knows no statistics") << "http://stat12_345/" << collection << int(K::None) << false << qint64(0) << 0;
        QTest::newRow("exam answer") << "http://scbt_9/" << exam << int(K::ExamAnswer) << true << qint64(9) << 0;
        QTest::newRow("answer watch") << "http://zans601/" << collection << int(K::Answer) << true << qint64(601) << 0;
        QTest::newRow("practice has its own answers") << "http://zans601/" << practice << int(K::None) << false << qint64(0) << 0;
        // Addresses without a command prefix give kind None and are invalid.
        QTest::newRow("about:blank passes") << "about:blank" << practice << int(K::None) << false << qint64(0) << 0;
        QTest::newRow("page's own address passes") << "zhitu-page://p/1" << practice << int(K::None) << false << qint64(0) << 0;
        QTest::newRow("no number") << "http://ctfk/" << practice << int(K::Favourite) << false << qint64(0) << 0;
        QTest::newRow("junk number") << "http://ctfk12x/" << practice << int(K::Favourite) << false << qint64(0) << 0;
        QTest::newRow("statistics without id") << "http://stat12/" << practice << int(K::Statistics) << false << qint64(0) << 0;
        // The id 5 in this row goes unchecked, since ids and codes are compared only for valid
        // commands.
        QTest::newRow("statistics with empty code") << "http://stat_5/" << practice << int(K::Statistics) << false << qint64(5) << 0;
    }
    void commandParsing()
    {
        QFETCH(QString, url);
        QFETCH(int, set);
        QFETCH(int, kind);
        QFETCH(bool, valid);
        const PageCommand cmd = parseCommand(url, CommandSet(set));
        QCOMPARE(int(cmd.kind), kind);
        QCOMPARE(cmd.valid, valid);
        if (valid) {
            QTEST(cmd.id, "id");
            QTEST(cmd.code, "code");
        }
        // None of these addresses has a query, so none carries an answer.
        QVERIFY(!cmd.carriesAnswer);
    }

    // The exam answer as the page layer sends it: the choice and the verdict ride along.
    void examAnswerCarriesTheChoice_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("carries");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("verdict");
        // zt_answer and zt_result must both be present for the command to carry an answer. The
        // answer is percent-decoded, so %41%42 reads as AB, and it may be empty when every box is
        // unticked.
        QTest::newRow("single") << "http://scbt_5/?zt_answer=B&zt_result=right" << true << qint64(5) << true << "B" << "right";
        QTest::newRow("several, wrong") << "http://scbt_41/?zt_answer=ACE&zt_result=error" << true << qint64(41) << true
                                        << "ACE" << "error";
        QTest::newRow("all unticked") << "http://scbt_41/?zt_answer=&zt_result=error" << true << qint64(41) << true << ""
                                      << "error";
        QTest::newRow("encoded") << "http://scbt_7/?zt_answer=%41%42&zt_result=right" << true << qint64(7) << true << "AB"
                                 << "right";
        QTest::newRow("no query") << "http://scbt_5/" << true << qint64(5) << false << "" << "";
        QTest::newRow("half a query") << "http://scbt_5/?zt_answer=B" << true << qint64(5) << false << "" << "";
        // A bad question number makes the command invalid, yet the answer it carries is still
        // read.
        QTest::newRow("bad number") << "http://scbt_x/?zt_answer=B&zt_result=right" << false << qint64(0) << true << "B"
                                    << "right";
    }
    void examAnswerCarriesTheChoice()
    {
        QFETCH(QString, url);
        const PageCommand cmd = parseCommand(url, CommandSet::Exam);
        QCOMPARE(int(cmd.kind), int(PageCommand::Kind::ExamAnswer));
        QTEST(cmd.valid, "valid");
        if (cmd.valid)
            QTEST(cmd.id, "id");
        QTEST(cmd.carriesAnswer, "carries");
        QTEST(cmd.answer, "answer");
        QTEST(cmd.verdict, "verdict");
    }

    // A question with a picture the bank keeps (as an import leaves it):
    // the practice page shows the picture at its own size.
    void questionPictureShows()
    {
        const std::optional<store::media::Picture> picture =
            store::media::makePicture(testpictures::png(), QStringLiteral("heart.png"), QStringLiteral("image/png"));
        QVERIFY(picture);
        store::media::put(m_db, *picture);
        BankBuilder bank(m_db);
        bank.node(113, 110, "第三章 图片", 1, 3);
        // The question text refers to the picture by its media address, so the page must fetch it
        // through the media source set below.
        bank.single(Question(701, 113, 1, QStringLiteral("<p>图中是哪个器官？<img id=\"figure\" src=\"%1\" alt=\"心脏\"/></p>")
                                              .arg(store::media::address(*picture)))
                        .config(1)
                        .subject(1),
                    testsupport::letteredOptions(701, 2), "A");
        pages::setMediaSource([this](const QString &hash) { return store::media::find(m_db, hash); });
        QPointer<TFrm_Problem> w = open(1, collections::CollectionActions(), 113, 1);
        QVERIFY(w);
        // Polls until the image has loaded, then reads its natural size; the test expects "3x2".
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(*w->wb1, QStringLiteral("(function(){var i=document.getElementById('figure');"
                                                                    "return i && i.complete ? i.naturalWidth + 'x' + i.naturalHeight : '';})()"))
                                      .toString(),
                                  QStringLiteral("3x2"), kWait);
        // Clears the media source so later tests do not reach into this lookup.
        pages::setMediaSource({});
        // Deleted at once instead of closed.
        delete w.data();
    }

    void countersRightAfterOpening()
    {
        auto w = open();
        // Three boxes, one per question of the chapter's problemCount.
        QCOMPARE(w->boxCount(), 3);
        // Before any answer the text has spaces around the 0, unlike the form shown after an
        // answer.
        QCOMPARE(w->Lbl_Result->text(), QStringLiteral("已完成： 0 题"));
        QCOMPARE(w->Lbl_Not_Result->text(), QStringLiteral("未完成：3题"));
        QCOMPARE(w->LblTotal->text(), QStringLiteral("共    计：3题"));
        QCOMPARE(w->box(1)->objectName(), QStringLiteral("Dy_panel1"));
        QCOMPARE(w->box(3)->pos(), boxPosition(3, 3));
        QCOMPARE(w->page().questions.size(), 3);
        w->close();
        QTRY_VERIFY(w.isNull()); // closing frees the window
    }

    void maximisePictureAndLongChapterBoxes()
    {
        // The picture files must exist in the images folder before the window opens; the button
        // refers to them by these names.
        for (const char *name : {"imgMax_1.png", "imgMax_2.jpg", "imgMax_3.jpg", "Max1.png", "max2.png"}) {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            QVERIFY(img.save(m_folder->path() + QStringLiteral("images/") + QLatin1String(name)));
        }
        // A chapter of 75: its boxes stand where the 71-80 band puts them.
        auto w = open(75);
        QCOMPARE(w->boxCount(), 75);
        QCOMPARE(w->box(1)->pos(), QPoint(10, 110));
        // Box 75 sits in row 12, column 3 of the six-wide grid: 12 rows of 35 px below y = 110 and
        // two 30 px steps right of x = 10.
        QCOMPARE(w->box(75)->pos(), QPoint(70, 530));
        // A leave event is sent by hand after a click, as if the pointer had left the button.
        QEvent leave(QEvent::Leave);

        QTest::mouseClick(w->imgMax, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(w->isMaximized());
        QCoreApplication::sendEvent(w->imgMax, &leave);
        QCOMPARE(w->imgMax->currentPicture(), QStringLiteral("max2.png")); // kept while maximised

        QTest::mouseClick(w->imgMax, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!w->isMaximized());
        // Restoring shows Max1.png at once; only the leave event returns it to imgMax_1.png.
        QCOMPARE(w->imgMax->currentPicture(), QStringLiteral("Max1.png"));
        QCoreApplication::sendEvent(w->imgMax, &leave);
        QCOMPARE(w->imgMax->currentPicture(), QStringLiteral("imgMax_1.png"));
        w->close();
    }

    void answersColourBoxesAndCount()
    {
        auto w = open();
        // Question 502's right answer is C, so A marks its box wrong and counts one question as
        // done.
        QVERIFY(answer(*w, 502, u'A', AnswerBox::State::Wrong));
        QCOMPARE(w->box(2)->colour(), QColor(255, 0, 0));
        QCOMPARE(w->Lbl_Result->text(), QStringLiteral("已完成：1题"));
        QCOMPARE(w->Lbl_Not_Result->text(), QStringLiteral("未完成：2题"));

        QVERIFY(answer(*w, 502, u'C', AnswerBox::State::Right)); // now right: green, counts unchanged
        QCOMPARE(w->box(2)->colour(), QColor(0, 128, 0));
        // A screen reader hears the verdict from the page's live region.
        QTRY_COMPARE(testsupport::evaluate(*w->wb1, QStringLiteral("document.getElementById('zt-live').textContent")).toString(),
                     QStringLiteral("第2题 回答正确"));
        // Changing an answered question from wrong to right leaves the done and not-done counts as
        // they were.
        QCOMPARE(w->Lbl_Result->text(), QStringLiteral("已完成：1题"));
        QCOMPARE(w->Lbl_Not_Result->text(), QStringLiteral("未完成：2题"));
        QCOMPARE(w->box(1)->state(), AnswerBox::State::Untouched);

        // Addresses that name no box or no element leave everything as it
        // was; what the user could see of them is the log.
        testsupport::LogLines log;
        // Box 99 does not exist, element 777 is not on the page, and "junk" carries no numbers;
        // each address is only logged.
        w->wb1BeforeNavigate2(QStringLiteral("http://stat99_503/"));
        w->wb1BeforeNavigate2(QStringLiteral("http://stat1_777/"));
        w->wb1BeforeNavigate2(QStringLiteral("http://statjunk/"));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("http://stat99_503/")) &&
                                     log.contains(QStringLiteral("http://stat1_777/")) &&
                                     log.contains(QStringLiteral("http://statjunk/")),
                                 kWait);
        QCOMPARE(w->box(1)->state(), AnswerBox::State::Untouched);
        QCOMPARE(w->box(2)->state(), AnswerBox::State::Right);
        QCOMPARE(w->Lbl_Not_Result->text(), QStringLiteral("未完成：2题"));
        w->close();
    }

    // One answer per question: a radio answer at its first click (a later
    // change is not counted), ticks as they stand when the candidate moves
    // to another question or closes the window.
    void answersCountOncePerQuestion()
    {
        AnswerSink sink;
        auto single = open(3, sink.actions());
        // A real click on option A of 502, repeated by the helper until the sink holds one answer.
        QVERIFY(testsupport::clickInPage(*single->wb1, QStringLiteral("answer_select_5020"),
                                         [&] { return sink.answers.size() == 1; }));
        // Changing 502 to its right answer turns the box right, but records nothing new.
        QVERIFY(answer(*single, 502, u'C', AnswerBox::State::Right));
        QVERIFY(answer(*single, 501, u'B', AnswerBox::State::Right));
        QTRY_COMPARE(sink.answers.size(), 2);
        // The pause lets any late answer arrive before the exact list is compared.
        QTest::qWait(300);
        QCOMPARE(sink.summary(), (QStringList{QStringLiteral("502 A wrong 111/1"), QStringLiteral("501 B right 111/1")}));
        QVERIFY(sink.answers.at(0).seconds >= 0);
        QCOMPARE(sink.answers.at(0).place, AnswerPlace::Practice);
        single->close();

        // The same sink serves the second window. The first window is closed, so all its answers
        // are in.
        sink.answers.clear();
        auto multi = open(2, sink.actions(), 112, 2);
        // Clicks in page script as answer() does, but without waiting on a box.
        const auto tick = [&](qint64 option) {
            evaluate(*multi->wb1, QStringLiteral("document.getElementById('answer_select_%1').click();0").arg(option));
        };
        // 601: B, then C: one answer "BC" once 602 is touched; nothing before.
        tick(6011);
        // Options 6011 and 6012 are B and C of 601, whose right answer is BC.
        tick(6012);
        QTRY_COMPARE(multi->box(1)->state(), AnswerBox::State::Right);
        QTest::qWait(300);
        // Ticks alone record nothing while the question is still the current one.
        QCOMPARE(sink.answers.size(), 0);
        // 602: D ticked and unticked takes it back; then B alone stands at closing.
        tick(6023);
        // Touching 602 records 601's ticks as they stood.
        QTRY_COMPARE(sink.answers.size(), 1);
        // The second click on 6023 unticks D. Then 6021 ticks B alone, which is wrong against BC.
        tick(6023);
        tick(6021);
        QTRY_COMPARE(multi->box(2)->state(), AnswerBox::State::Wrong);
        QTest::qWait(300);
        // Still one, because 602's answer waits until the candidate leaves it.
        QCOMPARE(sink.answers.size(), 1);
        multi->close();
        // Closing records 602's ticks as they stand, so its answer is "B".
        QCOMPARE(sink.summary(), (QStringList{QStringLiteral("601 BC right 112/2"), QStringLiteral("602 B wrong 112/2")}));
    }

    void favouriteTwiceLeavesTheCollectionAsItWas()
    {
        auto w = open();
        // The count before the first toggle is what the second toggle must restore.
        const qint64 before = scalar(m_db, QStringLiteral("select count(*) from tbl_collect"));

        // Called directly, as for a navigation the page would request; the command toggles the
        // favourite of 501.
        w->wb1BeforeNavigate2(QStringLiteral("http://ctfk501/"));
        QTRY_COMPARE_WITH_TIMEOUT(ui::PlainMessageSeam::shown(), QList<QString>{QStringLiteral("收藏成功")}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(*w->wb1, QStringLiteral("scbt_501")), QStringLiteral("取消收藏"), kWait);
        QCOMPARE(scalar(m_db, QStringLiteral("select count(*) from tbl_collect where FUNCTION_TYPE=1 and LEVEL_ID=501 "
                                            "and LEVEL_TYPE=1 and TREE_ID=111")),
                 1);
        // The chapter and its two ancestors are in the favourites tree.
        QCOMPARE(scalar(m_db, QStringLiteral("select count(*) from COLLECT_TREE where FUNCTION_TYPE=1")), 3);

        // The same command again undoes the favourite.
        w->wb1BeforeNavigate2(QStringLiteral("http://ctfk501/"));
        QTRY_COMPARE_WITH_TIMEOUT(ui::PlainMessageSeam::shown().size(), 2, kWait);
        QCOMPARE(ui::PlainMessageSeam::shown().last(), QStringLiteral("取消收藏成功！"));
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(*w->wb1, QStringLiteral("scbt_501")), QStringLiteral("收藏本题"), kWait);
        QCOMPARE(scalar(m_db, QStringLiteral("select count(*) from tbl_collect")), before);
        // The favourites tree is empty again once its last question is gone.
        QCOMPARE(scalar(m_db, QStringLiteral("select count(*) from COLLECT_TREE where FUNCTION_TYPE=1")), 0);
        w->close();
    }

    void quickSecondFavouriteClickIsIgnored()
    {
        auto w = open();
        // The view takes input once an answer click gets through.
        QVERIFY(testsupport::clickInPage(*w->wb1, QStringLiteral("answer_select_5030"),
                                         [&] { return w->box(3)->state() != AnswerBox::State::Untouched; }));
        QTest::qWait(500);
        const QString favourites = QStringLiteral("select count(*) from tbl_collect where FUNCTION_TYPE=1 and LEVEL_ID=502");
        // Checked to be 0 first, so the final count of 1 shows that exactly one click acted.
        QCOMPARE(scalar(m_db, favourites), 0);

        // Two quick clicks on 收藏本题: the second comes while the first is
        // still reading the button's label.
        const QPoint button = centreOf(*w->wb1, QStringLiteral("scbt_502"));
        QVERIFY(button.x() >= 0);
        // Mouse input goes to the view's focus proxy, the widget that receives it.
        QWidget *input = w->wb1->focusProxy();
        // Collects the log lines of the "zhitu.pages" category.
        testsupport::LogLines log({QStringLiteral("zhitu.pages")});
        QTest::mouseClick(input, Qt::LeftButton, {}, button);
        QTest::mouseClick(input, Qt::LeftButton, {}, button);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("favourite command ignored, the last one is still at work")),
                                 kWait);
        // Two clicks, but only one success message.
        QTRY_COMPARE_WITH_TIMEOUT(ui::PlainMessageSeam::shown(), QList<QString>{QStringLiteral("收藏成功")}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(*w->wb1, QStringLiteral("scbt_502")), QStringLiteral("取消收藏"), kWait);
        QTest::qWait(500); // nothing more arrives
        QCOMPARE(scalar(m_db, favourites), 1);
        QCOMPARE(ui::PlainMessageSeam::shown().size(), 1);

        // Once it is done, the next click acts again.
        w->wb1BeforeNavigate2(QStringLiteral("http://ctfk502/"));
        // Once the first command has finished, the favourite is free to toggle again, so this one
        // removes the row.
        QTRY_COMPARE_WITH_TIMEOUT(ui::PlainMessageSeam::shown().size(), 2, kWait);
        QCOMPARE(scalar(m_db, favourites), 0);
        QCOMPARE(ui::PlainMessageSeam::shown().last(), QStringLiteral("取消收藏成功！"));
        w->close();
    }

    void renderFailureIsTold()
    {
        // A database without the chapter's question table.
        store::Database broken;
        broken.open(m_folder->path() + QStringLiteral("data/broken.db3"), QStringLiteral("k"),
                    store::Database::OpenMode::CreateIfMissing);
        store::createSchema(broken);
        // Dropping the single-choice table after creating the schema makes rendering chapter 111
        // fail.
        broken.exec(QStringLiteral("drop table ICOM_RADIO_LEVEL_TABLE"));
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        // One OK answer is queued for the error box; pendingAnswers of 0 below shows the box
        // consumed it.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);

        ChapterRecord chapter;
        chapter.treeId = 111;
        chapter.levelType = 1;
        chapter.problemCount = 3;
        chapter.title = QStringLiteral("第一章 总论");
        QPointer<TFrm_Problem> w = new TFrm_Problem(broken, chapter, collections::CollectionActions());
        w->show();
        QTRY_COMPARE_WITH_TIMEOUT(ui::MessageBoxSeam::shown().size(), 1, kWait);
        const ui::ShownMessageBox box = ui::MessageBoxSeam::lastShown();
        QCOMPARE(box.kind, ui::BoxKind::Error);
        QVERIFY2(box.text.startsWith(QStringLiteral("本章试题无法显示（第一章 总论）：")) &&
                     box.text.contains(QStringLiteral("ICOM_RADIO_LEVEL_TABLE")),
                 qPrintable(box.text));
        // The side column still shows the chapter's size.
        QCOMPARE(w->boxCount(), 3);
        QCOMPARE(w->LblTotal->text(), QStringLiteral("共    计：3题"));
        // The queued answer was used by the one error box.
        QCOMPARE(ui::MessageBoxSeam::pendingAnswers(), 0);
        w->close();
        QTRY_VERIFY(w.isNull());
        ui::MessageBoxSeam::reset();
    }

    void notesAndFeedbackButtonsReachTheirWindows()
    {
        // Stand-ins for the notes window and the feedback dialog record what
        // the window asks of them; the notes one writes a note meanwhile, as
        // a user saving a note would.
        QList<std::pair<qint64, qint64>> notesAsked, feedbackAsked;
        QuestionActions actions = collections::CollectionActions();
        // Writes a collect row for 503 through the database it is given, as saving a note would,
        // so the relabel afterwards finds one.
        actions.openNotes = [&](store::Database &db, qint64 levelId, const ChapterContext &chapter, QWidget *) {
            notesAsked.append({levelId, chapter.treeId});
            BankBuilder(db).collect(503, 1, 111, 2, "要点");
        };
        actions.openFeedback = [&](store::Database &, qint64 levelId, qint64 levelType, QWidget *) {
            feedbackAsked.append({levelId, levelType});
        };
        auto w = open(3, actions);
        QVERIFY(testsupport::clickInPage(*w->wb1, QStringLiteral("notes_503"), [&] { return !notesAsked.isEmpty(); }));
        QCOMPARE(notesAsked, (QList<std::pair<qint64, qint64>>{{503, 111}}));
        // Error_Problem_Id holds, as text, the id of the question whose button was clicked last.
        QCOMPARE(w->Error_Problem_Id, QStringLiteral("503"));
        // The window relabels the button from the collection table once the notes window is gone.
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(*w->wb1, QStringLiteral("notes_503")), QStringLiteral("查看笔记"), kWait);

        QVERIFY(testsupport::clickInPage(*w->wb1, QStringLiteral("errorProblem_502"),
                                         [&] { return !feedbackAsked.isEmpty(); }));
        // The feedback action receives the chapter's level type, 1 here.
        QCOMPARE(feedbackAsked, (QList<std::pair<qint64, qint64>>{{502, 1}}));
        QCOMPARE(w->Error_Problem_Id, QStringLiteral("502"));
        w->close();
    }

    void realClickColoursItsOwnWindowsBox()
    {
        // Two windows on the same chapter: a click in the older one colours
        // the older one's box only, although both pages live in one
        // renderer process.
        auto older = open();
        auto newer = open();
        // Frm_Problem points at the most recently opened window.
        QCOMPARE(Frm_Problem.data(), newer.data());
        QVERIFY(older->wb1->page()->renderProcessPid() > 0);
        QCOMPARE(older->wb1->page()->renderProcessPid(), newer->wb1->page()->renderProcessPid());
        older->raise();
        older->activateWindow();
        QWidget *input = older->wb1->focusProxy();
        QVERIFY(input);
        const QPoint optionA = centreOf(*older->wb1, QStringLiteral("answer_select_5030"));
        QVERIFY(optionA.x() >= 0);
        // The view may ignore the first clicks until it takes input, so the condition clicks again
        // on each poll until the box turns right. A is 503's right answer.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (older->box(3)->state() == AnswerBox::State::Right)
                    return true;
                QTest::mouseClick(input, Qt::LeftButton, {}, optionA);
                return false;
            }(),
            kWait);
        QCOMPARE(older->Lbl_Result->text(), QStringLiteral("已完成：1题"));
        // The newer window's box and counter are untouched by the older window's click.
        QCOMPARE(newer->box(3)->state(), AnswerBox::State::Untouched);
        QCOMPARE(newer->Lbl_Result->text(), QStringLiteral("已完成： 0 题"));
        older->close();
        newer->close();
    }

    void boxJumpsToItsQuestion()
    {
        auto w = open();
        w->resize(TFrm_Problem::kWidth, 300); // short, so the page must scroll
        // The padding makes the page tall enough to scroll question 3's anchor to the top.
        evaluate(*w->wb1, QStringLiteral("document.body.style.paddingBottom='3000px';0"));
        // Calls the side box's click handler for box 3 directly.
        w->BtnOnclick(3);
        // Passes once point_3's top is within 2 px of the view's top.
        QTRY_VERIFY_WITH_TIMEOUT(
            qAbs(evaluate(*w->wb1, QStringLiteral("document.getElementById('point_3').getBoundingClientRect().top"))
                     .toDouble()) < 2.0,
            kWait);
        w->close();
    }

    // Each row's text is what the log must contain: a box number outside 1..3 or an element the
    // page lacks, followed by the address.
    void statisticsThatFindNothingAreLogged_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        QTest::newRow("number without a box") << "http://stat99_503/" << "names box 99 of 3 boxes: http://stat99_503/";
        QTest::newRow("number zero") << "http://stat0_503/" << "names box 0 of 3 boxes: http://stat0_503/";
        QTest::newRow("missing element")
            << "http://stat1_777/" << "names an element the page lacks: http://stat1_777/";
    }
    void statisticsThatFindNothingAreLogged()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        auto w = open();
        testsupport::LogLines log;
        w->wb1BeforeNavigate2(url);
        QTRY_VERIFY2_WITH_TIMEOUT(log.contains(logged), qPrintable(log.text()), kWait);
        // Nothing counts as done after a statistics command that finds nothing.
        QCOMPARE(w->Lbl_Not_Result->text(), QStringLiteral("未完成：3题"));
        w->close();
    }

    void aDatabaseErrorWhileRelabellingNotesIsShown()
    {
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        QuestionActions actions = collections::CollectionActions();
        // The notes window stands in; while it is open the table goes away,
        // so counting the question's notes afterwards fails.
        actions.openNotes = [](store::Database &db, qint64, const ChapterContext &, QWidget *) {
            db.exec(QStringLiteral("alter table tbl_collect rename to tbl_collect_away"));
        };
        auto w = open(3, actions);
        // The label before the command, which the failure must leave unchanged.
        const QString label = attributeOf(*w->wb1, QStringLiteral("notes_503"));
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        // The notes action and the relabel run before this call returns, since the checks right
        // after it do not wait.
        w->wb1BeforeNavigate2(QStringLiteral("http://note503/"));
        // Renamed back before any check, so a failing check still leaves the shared table in place
        // for later tests.
        m_db.exec(QStringLiteral("alter table tbl_collect_away rename to tbl_collect"));
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::lastShown().title, QStringLiteral("错误"));
        QVERIFY2(ui::MessageBoxSeam::lastShown().text.contains(QStringLiteral("tbl_collect")),
                 qPrintable(ui::MessageBoxSeam::lastShown().text));
        // The relabel failed, so the button keeps its earlier label.
        QCOMPARE(attributeOf(*w->wb1, QStringLiteral("notes_503")), label);
        ui::MessageBoxSeam::reset();
        w->close();
    }
};

ZT_PAGES_TEST_MAIN(TestPractice)
#include "tst_practice.moc"
