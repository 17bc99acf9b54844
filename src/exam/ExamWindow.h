#pragma once

#include "exam/Calculator.h"
#include "exam/ExamClock.h"
#include "exam/ExamSession.h"
#include "exam/HandInDialog.h"
#include "exam/ExamRules.h"
#include "exam/RandomSource.h"
#include "exam/Scoring.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <deque>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QScrollArea;

namespace store {
class Database;
}

namespace pages {
class PageView;
}

namespace ui {
class InputLock;
}

namespace exam {

class BoardCellWidget;
class ExamPictureButton;

// What the exam needs from the rest of the program.
struct ExamServices {
    // Files wrongly answered questions in the wrong-answer book.
    CollectWriter collect;
    // Keeps every answered question of a hand-in in the review log.
    AnswerLogger logAnswers;
    // The paper's random source; the program's clock seeds it unless a test fixes it.
    std::function<RandomSource()> random;
};

// The exam window: the paper one question per page, the question board,
// Prev / Next under the part rules, the calculator, the clock and hand-in.
//
// An answer is stored from the page's own command, which carries the choice;
// every move away from a page (Prev, Next, a board cell, hand-in) first waits
// for an answer the candidate may just have given on it, so no answer is lost
// to page timing. The time left, the question shown and the flags are kept in
// the session tables, so an exam cut short by a crash can be taken up again.
class TFrm_PeopleMachineMain : public QWidget {
    Q_OBJECT
public:
    // A new paper, or the paper of an exam cut short, taken up where it was.
    enum class Start { NewPaper, Resume };
    static constexpr int kDesignWidth = 1070;
    static constexpr int kDesignHeight = 727;
    static constexpr int kTitleHeight = 27;
    static constexpr int kColumnWidth = 219;
    static constexpr int kHeaderHeight = 88;
    static constexpr int kFooterHeight = 175;

    TFrm_PeopleMachineMain(store::Database &db, ExamServices services, QWidget *parent = nullptr,
                           Start start = Start::NewPaper);
    ~TFrm_PeopleMachineMain() override;

    // Window state.
    int CurrentNo = 1;
    int PageSize = kPageSize;
    QString PageSql;
    QString CountSql;
    bool HandedIn = false;
    NoticeFlags noticed;

    // Components.
    QWidget *rzpnlTop = nullptr;
    QWidget *img2 = nullptr; // the close image
    QWidget *pnlHeader = nullptr;
    QWidget *pnlMiddle = nullptr;
    QWidget *pnlFooter = nullptr;
    pages::PageView *wb1 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QWidget *board = nullptr;
    ExamPictureButton *btn_Prev = nullptr;
    ExamPictureButton *btn_Next = nullptr;
    ExamPictureButton *btn3 = nullptr;
    ExamPictureButton *btn5 = nullptr;
    ExamPictureButton *btnFlag = nullptr; // 标记
    QLabel *lbl_warning = nullptr;        // the time warnings' banner
    QLabel *lbl_notice = nullptr;         // a passing note over the page: a click that was not taken
    QLabel *lbl_time = nullptr;
    QLabel *lbl_answered = nullptr;
    QLabel *lbl_total = nullptr;
    QProgressBar *pb1 = nullptr;
    QLabel *lbl_legendAnswered = nullptr; // "已答", after the results "正确"
    QLabel *lbl_legendCurrent = nullptr;  // "在答", after the results "错误"
    QLabel *lbl_legendOpen = nullptr;
    QLabel *lbl_legendFlagged = nullptr;

    // The cell of question n (Dy_panel<n>); null when the board has none.
    BoardCellWidget *cell(int n) const;
    int cellCount() const { return static_cast<int>(m_cells.size()); }
    // The number (LSID) of the question whose page is shown; 0 before any.
    int shownNumber() const { return m_shown; }
    // The calculator, when open.
    TFrm_Calculator *calculator() const { return m_calculator; }
    int minutesLeft() const { return m_clock.minutesLeft(); }
    int secondsLeft() const { return m_clock.secondsLeft(); }
    bool isFlagged(int n) const { return m_flags.contains(n); }
    // True while a move waits for the answer of the page it leaves.
    bool isLeavingPage() const { return m_leaving; }
    // True from the moment a move to another question starts until the page
    // it leads to is shown and ready. The page on screen takes no click or
    // key meanwhile: whatever the hand does then would land on a question
    // the candidate no longer means.
    bool isTurningPage() const { return m_turning; }
    // The hand-in summary while it is open.
    TFrm_HandInSummary *handInSummary() const { return m_summary; }
    bool clockRunning() const { return m_timer.isActive(); }

    // Handlers, public for the entry window and the tests.
    void btn_PrevClick();
    void btn_NextClick();
    void btn3Click();
    void btn5Click();
    void tmrtime1Timer();
    void Dy_panelClick(int n);
    // An arrow key on board cell n: the focus moves to the cell it leads to.
    void stepOnBoard(int n, int key);
    void img2Click();
    // True from the paper's first page until hand-in or the window's end.
    bool isUnderWay() const { return m_formShown && !HandedIn && !m_handingIn; }
    void btnFlagClick();
    // The keyboard's choice of option `letter` (A, B, …) on the page shown.
    void chooseOption(const QString &letter);
    void wb1BeforeNavigate2(const QString &url);
    void RefreshCard();
    // The results window's colouring: right green, wrong red, legend 正确 / 错误.
    void showResultColours(const QList<QuestionState> &states);

Q_SIGNALS:
    // A page was written for question `number` (tests wait for it).
    void pageShown(int number);
    // An answer is in the file: the board shows it from now on.
    void answerStored(int number, const QString &answer);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void buildShortcuts();
    void watchPageInput();
    void BuildCard();
    bool showPage(const PagingStep &step);
    void FirstProblem();
    void GotoProblem();
    void PrevProblem();
    void NextProblem();
    void applyButtonRule();
    void move(int target, void (TFrm_PeopleMachineMain::*pageTurn)());
    void goToCell(int n);
    // Runs `step` once the page shown has given up any answer still on its way.
    void afterPageAnswer(std::function<void()> step);
    void collectPageAnswer();
    void finishLeaving();
    void readPageAnswer(int no, std::function<void(const QString &answer, const QString &verdict)> found);
    void storeAnswer(int no, const QString &answer, const QString &verdict);
    void onPageLoaded(bool ok);
    void beginTurn();
    void settleTurn();
    void pageOverdue();
    void dropPageClick();
    void lockPage();
    void askBeforeEnding(bool closing);
    void handIn();
    void timeUp();
    void saveProgress();
    void showTimeWarning(int minutes, int seconds);
    void updateAnswered(int answered);
    void placeBrowser();
    // The footer's buttons, left to right (their Tab order too).
    std::array<ExamPictureButton *, 5> footerButtons() const { return {btn_Prev, btn_Next, btnFlag, btn3, btn5}; }
    void setLegend(bool results);

    store::Database &m_db;
    ExamServices m_services;
    ExamClock m_clock;
    QTimer m_timer;
    QList<BoardCellWidget *> m_cells;
    QList<QWidget *> m_boardTitles;
    QPointer<TFrm_Calculator> m_calculator;
    QPointer<TFrm_HandInSummary> m_summary;
    std::unique_ptr<SessionStore> m_session;
    std::unique_ptr<ui::InputLock> m_inputLock;
    Start m_start;
    QSet<int> m_flags;
    QList<int> m_warned;           // minutes whose warning has been given
    QElapsedTimer m_pageInput;     // since the candidate last clicked or typed in the page
    QPointer<QObject> m_inputWatched;
    std::deque<std::function<void()>> m_afterLeave;
    bool m_leaving = false;
    bool m_turning = false;
    QStringList m_heldKeys;   // option letters typed while the page turned
    QString m_pageBody;       // the body of the page written last, to write again
    int m_pageRewrites = 0;
    QTimer m_turnWatch;       // a page that never arrives is written again
    QTimer m_noticeTimer;
    quint64 m_leaveGeneration = 0;
    bool m_leaveConfirmed = false;
    bool m_timeUp = false;
    int m_savedSeconds = kExamMinutes * 60; // the time left as last written
    int m_shownKind = 0;
    int m_shown = 0;
    int m_boardBottom = 0;
    int m_total = 0;
    bool m_formShown = false;
    bool m_handingIn = false;
};

// The exam window of the running exam; null when none is open.
extern QPointer<TFrm_PeopleMachineMain> Frm_PeopleMachineMain;

// For the program's own close while an exam is under way: brings the exam to
// the front and asks through its hand-in summary (continue, hand in, or
// leave it). True when an exam was under way, so the close must wait.
bool askRunningExamBeforeQuit();

} // namespace exam
