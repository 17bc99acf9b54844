// Every window of the program on the screen the test runs on (CTest runs it
// on a 1920 × 1080 screen, on 1366 × 768 and 1024 × 768 ones, and on a
// 3840 × 2160 one at scale factor 2): each is opened the way a user opens
// it and must lie inside the screen's free area, show every part of itself
// inside its parent, and give every text the room it needs. Where the screen
// has room, a window keeps its design size; on a dense screen the toolbar's
// pictures are the ones drawn at twice the pixels.

#include "app/BackupDialogs.h"
#include "app/MainWindow.h"
#include "app/SetDateDialog.h"
#include "base/Clock.h"
#include "collections/NotesWindow.h"
#include "collections/SearchDialog.h"
#include "exam/Calculator.h"
#include "exam/EntryWindows.h"
#include "exam/ExamWidgets.h"
#include "exam/ExamWindow.h"
#include "exam/HandInDialog.h"
#include "exam/ResultsWindow.h"
#include "exam/ReviewWindow.h"
#include "feedback/FeedbackDialog.h"
#include "pages/PageView.h"
#include "pages/PracticeWindow.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/ExamDate.h"
#include "study/PlanCard.h"
#include "study/PlanWindow.h"
#include "study/ReviewWindow.h"
#include "study/StatsWindow.h"
#include "support/BankBuilder.h"
#include "support/ExamPaperFixture.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "ui/MessageBox.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <optional>

using namespace app;
using testsupport::Question;

namespace {

const QString kKey = QStringLiteral("test-key");
constexpr int kWait = 30000;

// 100 题库 → 110 药理学 → 111 第一章 总论 (five single answers, 1001–1005)
//                       → 112 第二章 药动学 (1006)
// and the exam's four parts, so a paper of singles can be drawn.
void fillFixture(store::Database &db)
{
    testsupport::BankBuilder bank(db);
    bank.pharmacologyTree(true);
    for (int i = 0; i < 6; ++i) {
        const qint64 id = 1001 + i;
        bank.single(Question(id, i < 5 ? 111 : 112, i < 5 ? i + 1 : 1, QStringLiteral("题干%1").arg(i + 1))
                        .explain("解析")
                        .config(1)
                        .subject(1),
                    testsupport::letteredOptions(id, 4), "B");
    }
    bank.outline(1, QVariant(), "药理学大纲").outline(2, 1, "第一节").outlineText(2, "<p>大纲正文</p>");
    // A favourite and a search hit, so neither list opens empty (which says so in a box).
    for (const qint64 kind : {store::CollectKind::Favourite, store::CollectKind::SearchResult}) {
        bank.collect(kind == store::CollectKind::Favourite ? 1001 : 1002, 1, 111, kind)
            .collectNode(100, -1, 1, "题库", 0, kind)
            .collectNode(110, 100, 1, "药理学", 0, kind)
            .collectNode(111, 110, 1, "第一章 总论", 1, kind);
    }
    testsupport::writeExamParts(db);
}

// A program folder with the fixture and the program's own pictures, so the
// windows are measured as users see them.
struct Fixture : testsupport::OpenProgramFolder {
    Fixture() : OpenProgramFolder(kKey, fillFixture)
    {
        const QDir images(testsupport::appDir() + QStringLiteral("/images"));
        for (const QString &f : images.entryList(QDir::Files))
            QFile::copy(images.filePath(f), folder.path() + QStringLiteral("images/") + f);
    }
};

QString rectText(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString nameOf(const QWidget *w)
{
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return w->objectName().isEmpty() ? cls : w->objectName() + QLatin1Char('/') + cls;
}

// The widget's place among its ancestors up to the window, for the report.
QString pathOf(const QWidget *w)
{
    QStringList names;
    for (const QWidget *p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        names.prepend(nameOf(p));
    return names.join(QStringLiteral(" > "));
}

// The room the text of a push button, check box or radio button has inside
// its borders and padding (style sheets included) in the look of `state`,
// against what the text needs; nothing for other buttons, whose text is
// only a picture's name.
std::optional<std::pair<int, int>> buttonTextRoom(const QAbstractButton *b, QStyle::State state)
{
    if (b->text().isEmpty())
        return std::nullopt;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.state = (opt.state & ~QStyle::State_HasFocus) | state;
    if (b->isChecked())
        opt.state |= QStyle::State_On;
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement contents;
    if (qobject_cast<const QPushButton *>(b))
        contents = QStyle::SE_PushButtonContents;
    else if (qobject_cast<const QCheckBox *>(b))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(b))
        contents = QStyle::SE_RadioButtonContents;
    else
        return std::nullopt;
    const int room = b->style()->subElementRect(contents, &opt, b).width();
    int need = b->fontMetrics().horizontalAdvance(b->text());
    if (!b->icon().isNull())
        need += b->iconSize().width() + 4;
    return std::pair{room, need};
}

void checkText(const QWidget *w, QStringList &faults)
{
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        // Wrapped text takes the lines it needs; a picture is not text.
        if (label->wordWrap() || label->text().isEmpty())
            return;
        // Across, the label needs its whole line; up and down, the glyphs'
        // ink (a CJK face's line box is taller than its glyphs, and a label
        // one line box high shows them whole).
        const int needWidth = label->sizeHint().width();
        const QRect room = label->contentsRect();
        const int needHeight = label->text().contains(QLatin1Char('\n'))
                                   ? label->sizeHint().height() - (label->height() - room.height())
                                   : label->fontMetrics().tightBoundingRect(label->text()).height();
        if (needWidth > label->width() || needHeight > room.height())
            faults << QStringLiteral("%1: text \"%2\" needs %3 px across and %4 up, has %5×%6")
                          .arg(pathOf(w), label->text())
                          .arg(needWidth)
                          .arg(needHeight)
                          .arg(label->width())
                          .arg(room.height());
        return;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        // At rest and, for a button the keyboard reaches, in its focus look,
        // whose border may take room from the text.
        QList<std::pair<QStyle::State, const char *>> looks{{QStyle::State_None, "at rest"}};
        if (button->focusPolicy() & Qt::TabFocus)
            looks.append({QStyle::State_HasFocus, "with the focus"});
        for (const auto &[state, look] : looks)
            if (const auto room = buttonTextRoom(button, state); room && room->second > room->first)
                faults << QStringLiteral("%1: text \"%2\" needs %3 px %4, has %5")
                              .arg(pathOf(w), button->text())
                              .arg(room->second)
                              .arg(QLatin1String(look))
                              .arg(room->first);
    }
}

// What lies inside a scroll area's viewport is scrolled, not cut; what lies
// inside a web view is the browser's own.
bool contentsAreScrolled(const QWidget *w)
{
    if (w->inherits("QWebEngineView"))
        return true;
    const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
    return area && area->viewport() == w;
}

// A layout given less than its minimum lays its parts over one another
// (each keeps its own minimum), so something is hidden though nothing
// crosses an edge.
void checkLayoutRoom(const QWidget *w, QStringList &faults)
{
    const QLayout *layout = w->layout();
    if (!layout)
        return;
    const QSize need = layout->totalMinimumSize();
    if (need.width() > w->width() || need.height() > w->height())
        faults << QStringLiteral("%1: its layout needs at least %2×%3, has %4×%5")
                      .arg(pathOf(w))
                      .arg(need.width())
                      .arg(need.height())
                      .arg(w->width())
                      .arg(w->height());
}

void checkChildren(const QWidget *parent, QStringList &faults)
{
    checkLayoutRoom(parent, faults);
    const QRect room = parent->rect();
    for (QObject *o : parent->children()) {
        const auto *w = qobject_cast<const QWidget *>(o);
        if (!w || w->isWindow() || w->isHidden() || w->size().isEmpty())
            continue;
        if (!room.contains(w->geometry()))
            faults << QStringLiteral("%1: %2 reaches outside its parent's %3")
                          .arg(pathOf(w), rectText(w->geometry()), rectText(room));
        checkText(w, faults);
        if (!contentsAreScrolled(w))
            checkChildren(w, faults);
    }
}

// Everything wrong with how `window` fits its screen: its frame outside the
// screen's free area, a part outside its parent, a text cut short.
QStringList fitFaults(const QWidget *window)
{
    QStringList faults;
    const QScreen *screen = window->screen();
    if (!screen)
        return {nameOf(window) + QStringLiteral(": on no screen")};
    const QRect area = screen->availableGeometry();
    if (!area.contains(window->frameGeometry()))
        faults << QStringLiteral("%1: frame %2 leaves the screen's free area %3")
                      .arg(nameOf(window), rectText(window->frameGeometry()), rectText(area));
    checkChildren(window, faults);
    return faults;
}

// The size a window designed at `design` has on its screen: the design where
// the free area holds it with its frame, otherwise as much as the area leaves.
QSize fittedDesign(const QWidget *window, const QSize &design)
{
    const QSize frame = window->frameGeometry().size() - window->size();
    return design.boundedTo(window->screen()->availableGeometry().size() - frame);
}

// Runs `act` on each of the next `times` modal windows of `className` once it
// is on screen; gives up after kWait. Set up before what opens them.
void whenModal(const char *className, int times, std::function<void(QWidget *)> act)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(20);
    auto left = std::make_shared<int>(times);
    auto seen = std::make_shared<QList<QPointer<QWidget>>>();
    QElapsedTimer started;
    started.start();
    QObject::connect(poll, &QTimer::timeout, poll, [=]() mutable {
        if (started.elapsed() > kWait) {
            poll->deleteLater();
            poll->stop();
            return;
        }
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->inherits(className) || !w->isVisible() || seen->contains(w))
            return;
        seen->append(w);
        if (--*left == 0) {
            poll->stop();
            poll->deleteLater();
        }
        if (QTest::qWaitForWindowExposed(w))
            act(w);
        else
            qWarning() << className << "never came on screen";
    });
    poll->start();
}

// A plain average of each channel's difference, and the share of pixels
// where some channel differs by more than a quarter of its range (an edge
// drawn elsewhere, or blurred).
struct ImageDifference {
    double mean = 0;
    double farShare = 1;
};

ImageDifference compareImages(const QImage &a, const QImage &b)
{
    ImageDifference d;
    if (a.size() != b.size() || a.isNull())
        return {255, 1};
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    qint64 far = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = std::abs(qRed(p[col]) - qRed(q[col]));
            const int dg = std::abs(qGreen(p[col]) - qGreen(q[col]));
            const int db = std::abs(qBlue(p[col]) - qBlue(q[col]));
            sum += dr + dg + db;
            if (std::max({dr, dg, db}) > 64)
                ++far;
        }
    }
    const qint64 pixels = qint64(x.width()) * x.height();
    d.mean = double(sum) / (3.0 * pixels);
    d.farShare = double(far) / pixels;
    return d;
}

// The scale the run asked for (QT_SCALE_FACTOR), 1 without one.
qreal askedScale()
{
    bool ok = false;
    const qreal s = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && s > 0 ? s : 1.0;
}

} // namespace

class TestScreens : public QObject {
    Q_OBJECT

    // Every fault found, window by window, and the windows measured.
    QStringList m_faults;
    QStringList m_measured;
    // A modal window nobody answers (a box the path did not expect) is
    // closed after a while and counted as a fault, rather than hanging the run.
    QTimer m_guard;
    QPointer<QWidget> m_modal;
    QElapsedTimer m_modalSince;

    void guardModals()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (w != m_modal) {
            m_modal = w;
            m_modalSince.restart();
            return;
        }
        if (!w || m_modalSince.elapsed() < 45000)
            return;
        QString text;
        if (auto *box = qobject_cast<ui::TFrmMessageBox *>(w))
            text = QStringLiteral(" \"") + box->viewCaption() + QLatin1Char('"');
        m_faults << QStringLiteral("unexpected modal window %1%2, closed").arg(nameOf(w), text);
        if (auto *box = qobject_cast<ui::TFrmMessageBox *>(w))
            box->answer(ui::ModalResult::OK);
        else if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
        m_modal = nullptr;
    }

    // Measures `window`; where `design` is given, also its size against the
    // design fitted to the screen.
    void measure(QWidget *window, const QString &what, const QSize &design = QSize())
    {
        if (!window) {
            m_faults << what + QStringLiteral(": did not open");
            return;
        }
        m_measured << what;
        for (const QString &f : fitFaults(window))
            m_faults << what + QStringLiteral(" — ") + f;
        if (design.isValid() && window->size() != fittedDesign(window, design))
            m_faults << QStringLiteral("%1 — size %2×%3, expected %4×%5 on the free area %6")
                            .arg(what)
                            .arg(window->width())
                            .arg(window->height())
                            .arg(fittedDesign(window, design).width())
                            .arg(fittedDesign(window, design).height())
                            .arg(rectText(window->screen()->availableGeometry()));
    }

    // A window that opens centred over `over` (the screen's free area, or
    // the window it belongs to). Placed by its frame or by its inside, its
    // centre is off by at most half its frame.
    void expectCentred(QWidget *window, const QString &what, QRect over = QRect())
    {
        if (!window)
            return;
        if (over.isNull())
            over = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        const QPoint off = frame.center() - over.center();
        const QSize slack = (frame.size() - window->size()) / 2 + QSize(1, 1);
        if (std::abs(off.x()) > slack.width() || std::abs(off.y()) > slack.height())
            m_faults << QStringLiteral("%1 — frame %2 is off the centre of %3 by (%4, %5)")
                            .arg(what, rectText(frame), rectText(over))
                            .arg(off.x())
                            .arg(off.y());
    }

    // A window that opens maximised covers the free area exactly.
    void measureMaximised(QWidget *window, const QString &what)
    {
        measure(window, what);
        if (window && window->geometry() != window->screen()->availableGeometry())
            m_faults << QStringLiteral("%1 — maximised at %2, the free area is %3")
                            .arg(what, rectText(window->geometry()), rectText(window->screen()->availableGeometry()));
    }

    void verifyMeasured(const QStringList &expected)
    {
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("\n") + m_faults.join(QLatin1Char('\n'))));
        QCOMPARE(m_measured.join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")));
    }

    static void showMain(TFrm_Main &main, store::TDm_Sqlite *dm)
    {
        main.setDataModule(dm);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop(); // no update check in tests
    }

    // The practice window of the chapter list's first row, by a double-click.
    static QPointer<pages::TFrm_Problem> openPractice(TFrm_Main &main)
    {
        QTest::mouseClick(main.Img_KaoSTK, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return main.CRDBGrid1->rowCount() == 2; }))
            return nullptr;
        const QRect cell = main.CRDBGrid1->visualItemRect(main.CRDBGrid1->item(0, 1));
        QTest::mouseClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        auto practice = testsupport::waitForWindow<pages::TFrm_Problem>("pages::TFrm_Problem");
        if (practice && !pages::waitForLoad(*practice->wb1, kWait))
            return nullptr;
        return practice;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_guard.setInterval(250);
        connect(&m_guard, &QTimer::timeout, this, &TestScreens::guardModals);
        m_guard.start();
    }

    void init()
    {
        m_faults.clear();
        m_measured.clear();
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        ui::PlainMessageSeam::record(true);
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    }

    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->inherits("app::TFrm_Main"))
                w->close();
        ui::PlainMessageSeam::reset();
        base::Clock::reset();
    }

    // The run is on the screen CTest named for it: one screen, at the scale asked.
    void theScreenIsTheOneAsked()
    {
        QCOMPARE(QGuiApplication::screens().size(), 1);
        const QScreen *screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->devicePixelRatio(), askedScale());
        QCOMPARE(qGuiApp->devicePixelRatio(), askedScale());
        qInfo().noquote() << "screen" << screen->name() << "free area" << rectText(screen->availableGeometry())
                          << "device pixel ratio" << screen->devicePixelRatio();
    }

    // The main window on its home page and each of its other pages, the
    // toolbar's search dialog, the home page's backup, restore and date
    // dialogs, and a message box.
    void mainWindowPagesAndDialogs()
    {
        Fixture f;
        TFrm_Main main;
        showMain(main, f.dm.get());
        measure(&main, QStringLiteral("main/home"), QSize(TFrm_Main::kWidth, TFrm_Main::kHeight));
        expectCentred(&main, QStringLiteral("main/home"));

        QTest::mouseClick(main.Img_KaoSTK, Qt::LeftButton);
        QTRY_COMPARE(main.CRDBGrid1->rowCount(), 2);
        QCOMPARE(main.currentPage(), main.rzpnlKaoSProblem);
        measure(&main, QStringLiteral("main/question bank"));

        QTest::mouseClick(main.Img_KaoSTG, Qt::LeftButton);
        QCOMPARE(main.currentPage(), main.rzpnlKaoSDG);
        measure(&main, QStringLiteral("main/syllabus"));

        QTest::mouseClick(main.Img_MySC, Qt::LeftButton);
        QCOMPARE(main.currentPage(), main.rzpnlCommon);
        QTreeWidgetItem *chapter = testsupport::findTreeItem(main.dxDBTreeView3, Qt::UserRole, 111);
        QVERIFY(chapter);
        const QRect row = main.dxDBTreeView3->visualItemRect(chapter);
        QTest::mouseClick(main.dxDBTreeView3->viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY(pages::waitForLoad(*main.wb2, kWait));
        measure(&main, QStringLiteral("main/collections"));

        // 试题搜索 opens the search dialog over the collection page.
        whenModal("collections::TFrm_Problem_Search", 1, [this](QWidget *w) {
            measure(w, QStringLiteral("search"), QSize(collections::TFrm_Problem_Search::kWidth,
                                                       collections::TFrm_Problem_Search::kHeight));
            expectCentred(w, QStringLiteral("search"));
            static_cast<QDialog *>(w)->reject();
        });
        QTest::mouseClick(main.Img_ProblemSearch, Qt::LeftButton);

        QTest::mouseClick(main.Img_HomePage, Qt::LeftButton);
        QCOMPARE(main.currentPage(), main.rzpnlMain_Home);

        // The home page's links: 数据备份, 数据还原, the exam date.
        whenModal("app::TFrm_data_bak", 1, [this](QWidget *w) {
            measure(w, QStringLiteral("backup"), QSize(TFrm_data_bak::kWidth, TFrm_data_bak::kHeight));
            expectCentred(w, QStringLiteral("backup"));
            static_cast<QDialog *>(w)->reject();
        });
        QTest::mouseClick(main.Image1, Qt::LeftButton);
        whenModal("app::TFrm_data_huiF", 1, [this](QWidget *w) {
            measure(w, QStringLiteral("restore"), QSize(TFrm_data_huiF::kWidth, TFrm_data_huiF::kHeight));
            expectCentred(w, QStringLiteral("restore"));
            static_cast<QDialog *>(w)->reject();
        });
        QTest::mouseClick(main.Image12, Qt::LeftButton);
        whenModal("app::TFrm_SetDate", 1, [this, &main](QWidget *w) {
            measure(w, QStringLiteral("exam date"), QSize(TFrm_SetDate::kWidth, TFrm_SetDate::kHeight));
            expectCentred(w, QStringLiteral("exam date"), main.frameGeometry());
            static_cast<QDialog *>(w)->reject();
        });
        QTest::mouseClick(main.Label2, Qt::LeftButton);

        // The maximise button on the home page says no in a message box.
        whenModal("ui::TFrmMessageBox", 1, [this](QWidget *w) {
            measure(w, QStringLiteral("message box"), QSize(ui::TFrmMessageBox::kWidth, ui::TFrmMessageBox::kHeight));
            expectCentred(w, QStringLiteral("message box"));
            static_cast<ui::TFrmMessageBox *>(w)->answer(ui::ModalResult::OK);
        });
        QTest::mouseClick(main.imgMax, Qt::LeftButton);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("首页不允许最大化！"));

        verifyMeasured({"main/home", "main/question bank", "main/syllabus", "main/collections", "search", "backup",
                        "restore", "exam date", "message box"});
    }

    // A chapter double-clicked in the list, and from its page the notes
    // window and the feedback dialog.
    void practiceNotesAndFeedback()
    {
        Fixture f;
        TFrm_Main main;
        showMain(main, f.dm.get());
        QPointer<pages::TFrm_Problem> practice = openPractice(main);
        QVERIFY(practice);
        QCOMPARE(practice->boxCount(), 5);
        measure(practice, QStringLiteral("practice"), QSize(pages::TFrm_Problem::kWidth, pages::TFrm_Problem::kHeight));
        expectCentred(practice, QStringLiteral("practice"));

        bool notesSeen = false;
        whenModal("collections::TFrm_Notes", 1, [&](QWidget *w) {
            notesSeen = true;
            measure(w, QStringLiteral("notes"), QSize(collections::TFrm_Notes::kWidth, collections::TFrm_Notes::kHeight));
            expectCentred(w, QStringLiteral("notes"));
            static_cast<QDialog *>(w)->reject();
        });
        QVERIFY(testsupport::clickInPage(*practice->wb1, QStringLiteral("notes_1001"), [&] { return notesSeen; }));

        bool feedbackSeen = false;
        whenModal("feedback::TFrm_Feedback", 1, [&](QWidget *w) {
            feedbackSeen = true;
            measure(w, QStringLiteral("feedback"),
                    QSize(feedback::TFrm_Feedback::kWidth, feedback::TFrm_Feedback::kHeight));
            expectCentred(w, QStringLiteral("feedback"));
            static_cast<QDialog *>(w)->reject();
        });
        QVERIFY(testsupport::clickInPage(*practice->wb1, QStringLiteral("errorProblem_1002"), [&] { return feedbackSeen; }));
        practice->close();

        verifyMeasured({"practice", "notes", "feedback"});
    }

    // 学习统计 from the home page's link, 今日计划 from its card, 今日复习
    // from the 到期复习 link beside the card.
    void statisticsAndReview()
    {
        Fixture f;
        // With an exam date the card fills all its lines: a far one gives
        // the days left their widest count.
        store::saveExamDate(f.dm->db(), QDate::currentDate().addDays(365));
        TFrm_Main main;
        showMain(main, f.dm.get());
        QVERIFY(main.PlanCard1->Lbl_Outlook->text().endsWith(QStringLiteral("天")));
        measure(&main, QStringLiteral("main/home with an exam date"));

        QTest::mouseClick(main.img_stats, Qt::LeftButton);
        QPointer<study::StatsWindow> stats = testsupport::waitForWindow<study::StatsWindow>("study::StatsWindow");
        QVERIFY(stats);
        // Its figures' page follows a waiting page once the summaries are up to date.
        QTRY_VERIFY_WITH_TIMEOUT(!stats->buildingSums() && stats->wb1->isReady() && stats->wb1->browserPage()->lastLoadOk(),
                                 4 * kWait);
        measure(stats, QStringLiteral("statistics"), QSize(study::StatsWindow::kWidth, study::StatsWindow::kHeight));
        expectCentred(stats, QStringLiteral("statistics"));
        stats->close();

        QTest::mouseClick(main.PlanCard1->Btn_Start, Qt::LeftButton);
        QPointer<study::PlanWindow> plan = testsupport::waitForWindow<study::PlanWindow>("study::PlanWindow");
        QVERIFY(plan);
        QVERIFY(pages::waitForLoad(*plan->wb1, kWait));
        measure(plan, QStringLiteral("plan"), QSize(study::PlanWindow::kWidth, study::PlanWindow::kHeight));
        expectCentred(plan, QStringLiteral("plan"));
        plan->close();

        QTest::mouseClick(main.Btn_DueReview, Qt::LeftButton);
        QPointer<study::ReviewWindow> review = testsupport::waitForWindow<study::ReviewWindow>("study::ReviewWindow");
        QVERIFY(review);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        measure(review, QStringLiteral("review"), QSize(study::ReviewWindow::kWidth, study::ReviewWindow::kHeight));
        expectCentred(review, QStringLiteral("review"));
        review->close();

        verifyMeasured({"main/home with an exam date", "statistics", "plan", "review"});
    }

    // The exam as a candidate takes it: login, details, the exam window with
    // its two notices and the calculator, the hand-in summary, the results
    // and the answer review.
    void examFromLoginToReview()
    {
        Fixture f;
        TFrm_Main main;
        showMain(main, f.dm.get());

        QTest::mouseClick(main.ImgPeopleMachine, Qt::LeftButton);
        QPointer<QWidget> login = testsupport::waitForWindowOf("exam::TFrm_PeopleMachineLogin");
        QVERIFY(login);
        QVERIFY(QTest::qWaitForWindowExposed(login));
        measureMaximised(login, QStringLiteral("exam login"));

        whenModal("exam::TFrm_PeopleMachineType", 1, [this](QWidget *w) {
            measureMaximised(w, QStringLiteral("exam details"));
            QTest::mouseClick(static_cast<exam::TFrm_PeopleMachineType *>(w)->SpeedButton2, Qt::LeftButton);
        });
        int notices = 0;
        whenModal("ui::TFrmMessageBox", 2, [&](QWidget *w) {
            measure(w, QStringLiteral("exam notice %1").arg(++notices),
                    QSize(ui::TFrmMessageBox::kWidth, ui::TFrmMessageBox::kHeight));
            static_cast<ui::TFrmMessageBox *>(w)->answer(ui::ModalResult::OK);
        });
        // Enter in the number field logs in.
        QTest::keyClick(static_cast<exam::TFrm_PeopleMachineLogin *>(login.data())->edtNumber, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(exam::Frm_PeopleMachineMain, kWait);
        QPointer<exam::TFrm_PeopleMachineMain> w = exam::Frm_PeopleMachineMain;
        QTRY_COMPARE_WITH_TIMEOUT(notices, 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(w->wb1->isReady(), kWait);
        QVERIFY(w->cellCount() > 0);
        measureMaximised(w, QStringLiteral("exam"));

        QTest::mouseClick(w->btn3, Qt::LeftButton);
        QTRY_VERIFY(w->calculator() && w->calculator()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(w->calculator()));
        measure(w->calculator(), QStringLiteral("calculator"),
                QSize(exam::TFrm_Calculator::kWidth, exam::TFrm_Calculator::kHeight));
        w->calculator()->close();

        whenModal("exam::TFrm_HandInSummary", 1, [this](QWidget *s) {
            measure(s, QStringLiteral("hand-in summary"));
            expectCentred(s, QStringLiteral("hand-in summary"));
            QTest::mouseClick(static_cast<exam::TFrm_HandInSummary *>(s)->btnHandIn, Qt::LeftButton);
        });
        whenModal("exam::TFrm_Knowledge", 1, [this](QWidget *k) {
            auto *results = static_cast<exam::TFrm_Knowledge *>(k);
            measure(results, QStringLiteral("results"));
            expectCentred(results, QStringLiteral("results"));
            QTest::mouseClick(results->btnReview, Qt::LeftButton);
            // Measured once on screen: what its page shows is the browser's
            // own and not measured.
            QWidget *review = testsupport::waitForWindowOf("exam::ReviewWindow");
            if (review && QTest::qWaitForWindowExposed(review)) {
                measure(review, QStringLiteral("answer review"));
                expectCentred(review, QStringLiteral("answer review"));
            } else {
                m_faults << QStringLiteral("answer review: did not open");
            }
            if (review)
                review->close();
            QTest::mouseClick(results->SpeedButton1, Qt::LeftButton);
        });
        QTest::mouseClick(w->btn5, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w->HandedIn, kWait);
        w->close();
        QTRY_VERIFY(!w);

        verifyMeasured({"exam login", "exam details", "exam notice 1", "exam notice 2", "exam", "calculator",
                        "hand-in summary", "results", "answer review"});
    }

    // The toolbar's 首页 picture as the screen shows it is, pixel for pixel,
    // the resting picture drawn for the screen's density: on a dense screen
    // the one of twice the pixels, not the single one blown up.
    void toolbarPictureMatchesTheScreensDensity()
    {
        Fixture f;
        TFrm_Main main;
        showMain(main, f.dm.get());
        QCOMPARE(main.size(), fittedDesign(&main, QSize(TFrm_Main::kWidth, TFrm_Main::kHeight)));
        PictureButton *button = main.Img_HomePage;
        QCOMPARE(button->state(), 1);
        QCOMPARE(button->currentPicture(), QStringLiteral("Img_HomePage_1.jpg"));

        const qreal scale = askedScale();
        const QString images = f.folder.path() + QStringLiteral("images/");
        const QImage single(images + QStringLiteral("Img_HomePage_1.jpg"));
        const QImage twice(images + QStringLiteral("Img_HomePage_1@2x.jpg"));
        QVERIFY(!single.isNull() && !twice.isNull());
        QCOMPARE(twice.size(), single.size() * 2);

        const QPixmap shot = button->grab();
        QCOMPARE(shot.devicePixelRatio(), scale);
        const QImage shown = shot.toImage();
        if (scale > 1 && scale < 2) {
            // Between whole ratios the double picture is drawn reduced: the
            // button is closer to it than to the single one enlarged.
            QVERIFY(std::abs(shown.width() - single.width() * scale) <= 1);
            const ImageDifference fromDouble =
                compareImages(shown, twice.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            const ImageDifference fromSingle =
                compareImages(shown, single.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            QVERIFY2(fromDouble.mean < fromSingle.mean,
                     qPrintable(QStringLiteral("from the double %1, from the single %2").arg(fromDouble.mean).arg(fromSingle.mean)));
            return;
        }
        const QImage expected = scale > 1 ? twice : single;
        QCOMPARE(shown.size(), expected.size());
        const ImageDifference d = compareImages(shown, expected);
        QVERIFY2(d.mean < 1.0 && d.farShare < 0.001,
                 qPrintable(QStringLiteral("shown picture differs from the file: mean %1, far %2")
                                .arg(d.mean)
                                .arg(d.farShare)));
        if (scale > 1) {
            // The same measure tells the single picture blown up from the double one.
            const QImage blownUp = single.scaled(twice.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const ImageDifference blur = compareImages(shown, blownUp);
            QVERIFY2(blur.mean >= 1.0 || blur.farShare >= 0.001,
                     qPrintable(QStringLiteral("blown-up picture is as close: mean %1, far %2")
                                    .arg(blur.mean)
                                    .arg(blur.farShare)));
        }
    }
};

ZT_PAGES_TEST_MAIN(TestScreens)
#include "tst_screens.moc"
