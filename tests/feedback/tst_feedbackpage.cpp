/*
 * Tests, without any window, the two pieces the feedback dialog is built on: feedbackQuestionBody,
 * which renders a stored question as HTML for the page, and the local report store, which saves,
 * loads and counts rows of TBL_ERROR_FEEDBACK. fillBank seeds one database with questions for
 * every level type. The helpers stem, option, answer, letters and sharedOption build the expected
 * markup piece by piece, so most page cases are exact string comparisons. init() empties the
 * report table before each test, while the question bank persists for the whole run.
 */
#include "feedback/FeedbackPage.h"
#include "feedback/FeedbackStore.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QTemporaryDir>
#include <QtTest>

using feedback::FeedbackReport;

namespace {

// Question-bank content of every level type the feedback button is on.
void fillBank(store::Database &db)
{
    // Every row below is inserted into the table of its own level type; group rows carry
    // UPPER_LEVEL_ID -1, and their questions point to them.
    store::createSchema(db);
    // Options are inserted out of letter order: the page lists them A, B, ….
    db.exec(QStringLiteral("insert into ICOM_RADIO_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, EXPLAIN_VALUE) "
                           "values (501, 111, 1, '阿司匹林属于<b>哪类</b>？', '解析'), (502, 111, 2, '题二', 'null')"));
    db.exec(QStringLiteral("insert into ICOM_RADIO_QUESTION_TABLE values (5011, 501, 'B', '解热镇痛药', 1), "
                           "(5010, 501, 'A', '抗生素', 0), (5020, 502, 'A', '甲', 1)"));
    db.exec(QStringLiteral("insert into ICOM_CHECK_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, EXPLAIN_VALUE) "
                           "values (601, 112, 2, '多选题干', '多选解析')"));
    db.exec(QStringLiteral("insert into ICOM_CHECK_QUESTION_TABLE values (6012, 601, 'C', '丙', 1), "
                           "(6010, 601, 'A', '甲', 1), (6011, 601, 'B', '乙', 0)"));
    // Group 700 has LEVEL_TYPE 0 and group 710 has LEVEL_TYPE 1; each has one question under it,
    // and the group's kind decides the option controls.
    db.exec(QStringLiteral(
        "insert into ICOM_ALL_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, UPPER_LEVEL_ID, LEVEL_TYPE, "
        "EXPLAIN_VALUE) values "
        "(700, 113, 1, '共用题干', -1, 0, ''), (701, 113, 1, '子题一', 700, 1, '解一'), "
        "(710, 113, 2, '病例摘要', -1, 1, ''), (711, 113, 2, '子题二', 710, 0, '解二')"));
    db.exec(QStringLiteral("insert into ICOM_ALL_QUESTION_TABLE values (7011, 701, 'B', '乙', 1), (7010, 701, 'A', '甲', 0), "
                           "(7110, 711, 'A', '甲', 1), (7111, 711, 'B', '乙', 1)"));
    // Group rows carry the number of shared options in Answer_Count (3 and 20); the questions
    // under them carry their answer letter.
    db.exec(QStringLiteral(
        "insert into ICOM_B_RADIO_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, UPPER_LEVEL_ID, Answer_Count, "
        "ANSWER, EXPLAIN_VALUE) values "
        "(800, 118, 0, 'A.阿托品 B.吗啡 C.肾上腺素', -1, 3, null, null), "
        "(801, 118, 1, '有机磷中毒解救', 800, null, 'A', '配伍解析'), "
        "(810, 118, 0, '二十个备选', -1, 20, null, null), (811, 118, 2, '题二', 810, null, 'O', '')"));
    // Exercise rows use LEVEL_TYPE for kinds 1, 2, 3, 7, 8 and 6; kinds 3, 7 and 8 have group rows
    // with questions under them.
    db.exec(QStringLiteral(
        "insert into ICOM_EXERCISE_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, UPPER_LEVEL_ID, LEVEL_TYPE, "
        "Answer_Count, EXPLAIN_VALUE) values "
        "(901, 114, 1, '练单', -1, 1, null, '练解'), (902, 114, 2, '练多', -1, 2, null, ''), "
        "(910, 114, 0, '练案例', -1, 3, null, ''), (911, 114, 3, '练子单', 910, 3, null, ''), "
        "(915, 114, 0, '练多案例', -1, 7, null, ''), (916, 114, 4, '练子多', 915, 7, null, ''), "
        "(920, 114, 0, '练备选', -1, 8, 3, ''), (921, 114, 5, '练配伍', 920, 8, null, ''), "
        "(930, 114, 6, '练简答', -1, 6, null, '')"));
    db.exec(QStringLiteral("insert into ICOM_EXERCISE_QUESTION_TABLE values (9011, 901, 'B', '乙', 1), "
                           "(9010, 901, 'A', '甲', 0), (9020, 902, 'A', '甲', 1), (9110, 911, 'A', '甲', 1), "
                           "(9160, 916, 'A', '甲', 1)"));
    db.exec(QStringLiteral(
        "insert into ICOM_MAIN_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, UPPER_LEVEL_ID, EXPLAIN_VALUE) "
        "values (1600, 116, 0, '病例资料', -1, ''), (1601, 116, 1, '请写出诊断', 1600, '参考答案：肺炎')"));
    // Three levels: passage 990, heading 991 under it, and question 992 under the heading, whose
    // answer ' C ' is stored with spaces around it.
    db.exec(QStringLiteral(
        "insert into ICOM_GB_RADIO_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, UPPER_LEVEL_ID, "
        "Answer_Count, ANSWER, EXPLAIN_VALUE) values "
        "(990, 119, 1, '阅读短文', -1, null, null, null), (991, 119, 1, '小标题', 990, null, null, null), "
        "(992, 119, 7, '第一问', 991, 4, ' C ', '阅读解析')"));
}

// Markup for a question's text: an unquoted id, the code before the text, and a hidden result div;
// an empty code leaves "、" with nothing before it.
QString stem(const QString &id, const QString &code, const QString &text)
{
    return QStringLiteral("<span id=problem_") + id + QStringLiteral("><p>") + code + QStringLiteral("、&nbsp&nbsp") + text +
           QStringLiteral("</p><div  style=\"DISPLAY: none\" value=\"error\" id=\"result_") + id +
           QStringLiteral("\"></div></span>");
}

// One input per option, with type "radio" or "checkbox", named after the question and identified
// by the option row's own id.
QString option(const QString &id, const QString &optionId, const char *type, const QString &letter, const QString &text)
{
    return QStringLiteral("<input  style=\"cursor:hand;\"  name=\"answer_") + id + QStringLiteral("\"  id=\"answer_select_") +
           optionId + QStringLiteral("\" type=\"") + QLatin1String(type) + QStringLiteral("\" value=\"") + letter +
           QStringLiteral("\" />") + letter + QStringLiteral("、") + text + QStringLiteral("</br></br>");
}

// The right letters appear twice, in the value attribute and in the visible text, followed by the
// explanation.
QString answer(const QString &id, const QString &right, const QString &explain)
{
    return QStringLiteral("<DIV style=\"background-color:#CCE7F5\" id=answer_result_") + id +
           QStringLiteral(" class=Answer value=\"") + right + QStringLiteral("\">正确答案：") + right +
           QStringLiteral("&nbsp&nbsp") + explain + QStringLiteral("</DIV></TD></TR>");
}

// One unclosed option element per letter, each followed by a space; letters(3), for example, gives
// A, B and C.
QString letters(int n)
{
    QString out;
    for (int i = 0; i < n; ++i) {
        const QChar c(u'A' + i);
        out += QStringLiteral("<option value=\"") + c + QStringLiteral("\">") + c + QLatin1Char(' ');
    }
    return out;
}

// Type-8 markup: the group's option text, a point anchor with the question code, a drop-down that
// starts on 答案 and then offers n letters, and the question text.
QString sharedOption(const QString &id, const QString &code, const QString &group, int n, const QString &text)
{
    return QStringLiteral("<p><div style=\"font-size:18px\">") + group + QStringLiteral("</p></div><div id = point_") + code +
           QStringLiteral("></div><select name=\"cars\"  id=\"problem_") + id +
           QStringLiteral("\"> <option value=\"daan\" selected>答案 ") + letters(n) +
           QStringLiteral("</select><span>") + code + QStringLiteral("、&nbsp&nbsp") + text +
           QStringLiteral("</span><div  style=\"DISPLAY: none\" value=\"error\" id=\"result_") + id +
           QStringLiteral("\"></div></span>");
}

// A report with the listed fault indices ticked and every other fault clear.
FeedbackReport report(qint64 id, int type, std::initializer_list<int> ticked, const QString &text)
{
    FeedbackReport r;
    r.levelId = id;
    r.levelType = type;
    for (int i : ticked)
        r.faults[static_cast<std::size_t>(i)] = true;
    r.content = text;
    return r;
}

} // namespace

class TestFeedbackPage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    store::Database m_db;

    // The condition is appended after a space; an empty one counts every row.
    int rows(const QString &where = QString())
    {
        store::Statement st = m_db.prepare(QStringLiteral("select count(*) from TBL_ERROR_FEEDBACK ") + where);
        return st.next() ? static_cast<int>(st.integer(0)) : -1;
    }

    // The stored report; an empty one with level id 0 when none is found.
    FeedbackReport load(qint64 id, int type)
    {
        // A default FeedbackReport when nothing is found, so comparisons with a missing report
        // still compile and fail readably.
        return feedback::loadLocalReport(m_db, id, type).value_or(FeedbackReport{});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The database lives in the temporary directory and is removed with it.
        m_db.open(m_dir.filePath(QStringLiteral("bank.db3")),
                  QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'"),
                  store::Database::OpenMode::CreateIfMissing);
        m_db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        fillBank(m_db);
    }
    void init() { m_db.exec(QStringLiteral("delete from TBL_ERROR_FEEDBACK")); }

    void questionBody_data()
    {
        QTest::addColumn<qint64>("levelId");
        QTest::addColumn<int>("levelType");
        QTest::addColumn<QString>("expected");

        // The literals hold UTF-8 Chinese text, so they are decoded as UTF-8.
        const auto s = [](const char *t) { return QString::fromUtf8(t); };
        // Options come out in letter order, A then B, although B was inserted first.
        QTest::newRow("1: radio options in letter order, answer open")
            << qint64(501) << 1
            << stem(s("501"), s("1"), s("阿司匹林属于<b>哪类</b>？")) + option(s("501"), s("5010"), "radio", s("A"), s("抗生素")) +
                   option(s("501"), s("5011"), "radio", s("B"), s("解热镇痛药")) + answer(s("501"), s("B"), s("解析"));
        QTest::newRow("1: the explanation as stored, a placeholder too")
            << qint64(502) << 1
            << stem(s("502"), s("2"), s("题二")) + option(s("502"), s("5020"), "radio", s("A"), s("甲")) +
                   answer(s("502"), s("A"), s("null"));
        // The right letters are joined in option order: A and C give "AC".
        QTest::newRow("2: check boxes, right letters in option order")
            << qint64(601) << 2
            << stem(s("601"), s("2"), s("多选题干")) + option(s("601"), s("6010"), "checkbox", s("A"), s("甲")) +
                   option(s("601"), s("6011"), "checkbox", s("B"), s("乙")) +
                   option(s("601"), s("6012"), "checkbox", s("C"), s("丙")) + answer(s("601"), s("AC"), s("多选解析"));
        // Level 701 itself has LEVEL_TYPE 1, yet its group of kind 0 makes the options radio
        // buttons.
        QTest::newRow("3: shared stem (group kind 0) gives radio buttons whatever the question's kind")
            << qint64(701) << 3
            << s("<p>共用题干</p>") + stem(s("701"), s("1"), s("子题一")) +
                   option(s("701"), s("7010"), "radio", s("A"), s("甲")) +
                   option(s("701"), s("7011"), "radio", s("B"), s("乙")) + answer(s("701"), s("B"), s("解一"));
        QTest::newRow("3: case text (group kind 1) gives check boxes")
            << qint64(711) << 3
            << s("<p>病例摘要</p>") + stem(s("711"), s("2"), s("子题二")) +
                   option(s("711"), s("7110"), "checkbox", s("A"), s("甲")) +
                   option(s("711"), s("7111"), "checkbox", s("B"), s("乙")) + answer(s("711"), s("AB"), s("解二"));
        QTest::newRow("4: exercise single")
            << qint64(901) << 4
            << stem(s("901"), s("1"), s("练单")) + option(s("901"), s("9010"), "radio", s("A"), s("甲")) +
                   option(s("901"), s("9011"), "radio", s("B"), s("乙")) + answer(s("901"), s("B"), s("练解"));
        QTest::newRow("4: exercise multiple")
            << qint64(902) << 4
            << stem(s("902"), s("2"), s("练多")) + option(s("902"), s("9020"), "checkbox", s("A"), s("甲")) +
                   answer(s("902"), s("A"), QString());
        QTest::newRow("4: exercise group kind 3, radio under its group text")
            << qint64(911) << 4
            << s("<p>练案例</p>") + stem(s("911"), s("3"), s("练子单")) +
                   option(s("911"), s("9110"), "radio", s("A"), s("甲")) + answer(s("911"), s("A"), QString());
        QTest::newRow("4: exercise group kind 7, check boxes")
            << qint64(916) << 4
            << s("<p>练多案例</p>") + stem(s("916"), s("4"), s("练子多")) +
                   option(s("916"), s("9160"), "checkbox", s("A"), s("甲")) + answer(s("916"), s("A"), QString());
        // Exercise kinds 8 and 6 get no fixed form under type 4, so the body is empty.
        QTest::newRow("4: exercise shared-option row: empty") << qint64(921) << 4 << QString();
        QTest::newRow("4: exercise free-text row: empty") << qint64(930) << 4 << QString();
        QTest::newRow("8: group options, anchor, drop-down of its letters, no answer")
            << qint64(801) << 8 << sharedOption(s("801"), s("1"), s("A.阿托品 B.吗啡 C.肾上腺素"), 3, s("有机磷中毒解救"));
        // Answer_Count 20 produces only fifteen letters, A to O.
        QTest::newRow("8: at most fifteen letters")
            << qint64(811) << 8 << sharedOption(s("811"), s("2"), s("二十个备选"), 15, s("题二"));
        // A level with no row still yields the fixed markup, with an empty code, text, answer and
        // explanation.
        QTest::newRow("1: missing question, fixed markup with empty texts")
            << qint64(4242) << 1 << stem(s("4242"), QString(), QString()) + answer(s("4242"), QString(), QString());
        // Type 5 has no page, so even an existing level gives an empty body.
        QTest::newRow("kind without a page") << qint64(501) << 5 << QString();
    }
    void questionBody()
    {
        QFETCH(qint64, levelId);
        QFETCH(int, levelType);
        QFETCH(QString, expected);
        QCOMPARE(feedback::feedbackQuestionBody(m_db, levelId, levelType), expected);
    }

    // Kinds the feedback dialog has no fixed form for show the question as
    // its practice page does, without anything that answers back.
    void freeTextAndReadingAsPracticed_data()
    {
        QTest::addColumn<qint64>("levelId");
        QTest::addColumn<int>("levelType");
        QTest::addColumn<QStringList>("pieces"); // in page order

        QTest::newRow("6: group text, stem, text area, explanation")
            << qint64(1601) << 6
            << QStringList{QStringLiteral("<p>病例资料</p>"), stem(QStringLiteral("1601"), QStringLiteral("1"),
                                                                  QStringLiteral("请写出诊断")),
                           QStringLiteral("<textarea"), QStringLiteral("答案解析：参考答案：肺炎")};
        QTest::newRow("9: passage, heading, drop-down question, answer")
            << qint64(992) << 9
            << QStringList{QStringLiteral("阅读短文"), QStringLiteral("id=problem_991><p>1、&nbsp&nbsp小标题</p>"),
                           QStringLiteral("id = point_7>"),
                           QStringLiteral("<select name=\"cars\"  id=\"problem_992\"> <option value=\"daan\" selected>答案 ") +
                               letters(4) + QStringLiteral("</select>"),
                           QStringLiteral("7、&nbsp&nbsp第一问"), QStringLiteral("value=\"C\">正确答案：C<p>答案解析：阅读解析")};
        QTest::newRow("6: missing question: empty") << qint64(4242) << 6 << QStringList{};
    }
    void freeTextAndReadingAsPracticed()
    {
        QFETCH(qint64, levelId);
        QFETCH(int, levelType);
        QFETCH(QStringList, pieces);
        // Each piece is searched for from the end of the previous match, so the pieces must appear
        // in the given order; the text area, for example, has to follow the stem.
        const QString body = feedback::feedbackQuestionBody(m_db, levelId, levelType);
        // For the empty cases, the loop below does nothing and the final checks pass trivially on
        // an empty body.
        if (pieces.isEmpty())
            QCOMPARE(body, QString());
        qsizetype at = 0;
        for (const QString &p : pieces) {
            const qsizetype found = body.indexOf(p, at);
            QVERIFY2(found >= 0, qPrintable(p + QStringLiteral(" missing after ") + QString::number(at) +
                                            QStringLiteral(" in ") + body));
            at = found + p.size();
        }
        // The practice page's buttons are gone; the answer is open.
        QVERIFY(!body.contains(QStringLiteral("type=\"button\"")));
        // The semicolon matters: the stem's hidden result div is written without one and is not
        // matched here.
        QVERIFY(!body.contains(QStringLiteral("DISPLAY: none;")));
    }

    // Whatever the kind, nothing on the page judges or sends anything.
    void nothingSendsCommands_data()
    {
        QTest::addColumn<qint64>("levelId");
        QTest::addColumn<int>("levelType");
        // One question of every kind that renders a body.
        const std::pair<qint64, int> questions[] = {{501, 1}, {601, 2}, {701, 3}, {711, 3}, {901, 4}, {911, 4},
                                                    {916, 4}, {801, 8}, {1601, 6}, {992, 9}};
        for (const auto &[id, type] : questions)
            QTest::addRow("%lld under %d", id, type) << id << type;
    }
    void nothingSendsCommands()
    {
        QFETCH(qint64, levelId);
        QFETCH(int, levelType);
        const QString body = feedback::feedbackQuestionBody(m_db, levelId, levelType);
        QVERIFY(!body.isEmpty());
        // Case-insensitive, so attribute names in any case are caught.
        for (const char *s : {"onclick", "onchange", "location", "http:"})
            QVERIFY2(!body.contains(QLatin1String(s), Qt::CaseInsensitive), s);
    }

    void reportRoundTripAndUpdateInPlace()
    {
        // The emptied table holds no report for level 501 yet.
        QVERIFY(!feedback::loadLocalReport(m_db, 501, 1));
        const FeedbackReport first = report(501, 1, {0, 9}, QStringLiteral("图片看不到"));
        feedback::saveLocalReport(m_db, first);
        QCOMPARE(load(501, 1), first);

        // The same question under another level type is another report.
        const FeedbackReport other = report(501, 4, {3}, QString());
        feedback::saveLocalReport(m_db, other);
        // The key is the level id together with the level type, so the second save adds a row.
        QCOMPARE(rows(), 2);

        const FeedbackReport second = report(501, 1, {4, 5, 6}, QStringLiteral("改过"));
        feedback::saveLocalReport(m_db, second);
        // Saving the same key again updates the one row instead of adding another.
        QCOMPARE(rows(QStringLiteral("where LEVEL_ID=501 and LEVEL_TYPE=1")), 1);
        QCOMPARE(load(501, 1), second);
        QCOMPARE(load(501, 4), other);

        // Each tick sits in its own column.
        store::Statement st = m_db.prepare(QStringLiteral(
            "select image_not_show, not_in_outline, not_in_subject, old_problem, error_word, train_not_stem, "
            "train_not_image, train_not_answer, train_error_word, repeat_problem from TBL_ERROR_FEEDBACK "
            "where LEVEL_TYPE=1"));
        QVERIFY(st.next());
        QString ticks;
        for (int i = 0; i < 10; ++i)
            ticks += st.text(i);
        // The second report ticks indices 4, 5 and 6, read back as "0000111000".
        QCOMPARE(ticks, QStringLiteral("0000111000"));
    }

    void textIsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        // Quotes and comment marks that would alter the statement if pasted into SQL text.
        QTest::newRow("quotes and comment marks") << QStringLiteral("it's 100% wrong -- '); drop table x; --");
        QTest::newRow("line breaks and CJK") << QStringLiteral("第一行\n第二行“引号”\t制表");
        // An empty text round-trips as an empty text.
        QTest::newRow("empty") << QString();
    }
    void textIsStoredAsTyped()
    {
        QFETCH(QString, text);
        feedback::saveLocalReport(m_db, report(601, 2, {1}, text));
        const auto back = feedback::loadLocalReport(m_db, 601, 2);
        QVERIFY(back);
        QCOMPARE(back->content, text);
        // The table still exists after text that reads like a drop command.
        QVERIFY(m_db.tableExists(QStringLiteral("TBL_ERROR_FEEDBACK")));
    }

    void onlyOneMeansTicked()
    {
        // The ten tick columns come first and hold 1, '1', 2, -1, null, 'x', 1.0, 0, 1 and '';
        // only 1, '1', 1.0 and the second 1 should read as ticked.
        m_db.exec(QStringLiteral(
            "insert into TBL_ERROR_FEEDBACK values (1, '1', 2, -1, null, 'x', 1.0, 0, 1, '', 'c', 701, 3)"));
        const auto r = feedback::loadLocalReport(m_db, 701, 3);
        QVERIFY(r);
        const std::array<bool, 10> expected{true, true, false, false, false, false, true, false, true, false};
        QCOMPARE(r->faults, expected);
    }

    // Older data with two rows for one question: the dialog starts empty
    // and a save adds a row rather than picking one of them.
    void severalStoredReportsAreNotGuessedAt()
    {
        m_db.exec(QStringLiteral("insert into TBL_ERROR_FEEDBACK (image_not_show, FEEDBACK_CONTENT, LEVEL_ID, LEVEL_TYPE) "
                                 "values (1, 'a', 801, 8), (0, 'b', 801, 8)"));
        // Two stored rows are counted, but neither is loaded, and the next save adds a third row.
        QCOMPARE(feedback::countLocalReports(m_db, 801, 8), 2);
        QVERIFY(!feedback::loadLocalReport(m_db, 801, 8));
        feedback::saveLocalReport(m_db, report(801, 8, {2}, QStringLiteral("c")));
        QCOMPARE(feedback::countLocalReports(m_db, 801, 8), 3);
    }

    void aFailedSaveLeavesNothingBehind()
    {
        // A report saved first makes the next save an update, which the trigger below refuses.
        feedback::saveLocalReport(m_db, report(902, 4, {0}, QStringLiteral("old")));
        // A trigger that refuses updates stands for a full disk or a locked file.
        m_db.exec(QStringLiteral("create temp trigger refuse before update on TBL_ERROR_FEEDBACK "
                                 "begin select raise(abort, 'refused'); end"));
        // The refused update surfaces as store::DbError.
        QVERIFY_THROWS_EXCEPTION(store::DbError,
                                 feedback::saveLocalReport(m_db, report(902, 4, {1}, QStringLiteral("new"))));
        m_db.exec(QStringLiteral("drop trigger refuse"));
        // After the failure, the first report is still stored unchanged.
        QCOMPARE(load(902, 4), report(902, 4, {0}, QStringLiteral("old")));
    }
};

// Only strings and the database are tested, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestFeedbackPage)
#include "tst_feedbackpage.moc"
