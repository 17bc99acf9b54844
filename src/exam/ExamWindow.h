#pragma once

#include "exam/Calculator.h"
#include "exam/ExamClock.h"
#include "exam/ExamRules.h"
#include "exam/RandomSource.h"
#include "exam/Scoring.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QScrollArea;

namespace store {
class Database;
}

namespace pages {
class PageView;
}

namespace exam {

class BoardCellWidget;
class ExamPictureButton;

// What the exam needs from the rest of the program.
struct ExamServices {
    // Files wrongly answered questions in the wrong-answer book.
    CollectWriter collect;
    // The paper's random source; the program's clock seeds it unless a test fixes it.
    std::function<RandomSource()> random;
};

// The exam window: the paper one question per page, the question board,
// Prev / Next under the part rules, the calculator, the clock and hand-in.
class TFrm_PeopleMachineMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 1070;
    static constexpr int kDesignHeight = 727;
    static constexpr int kTitleHeight = 27;
    static constexpr int kColumnWidth = 219;
    static constexpr int kHeaderHeight = 88;
    static constexpr int kFooterHeight = 175;

    TFrm_PeopleMachineMain(store::Database &db, ExamServices services, QWidget *parent = nullptr);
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
    QLabel *lbl_time = nullptr;
    QLabel *lbl_answered = nullptr;
    QLabel *lbl_total = nullptr;
    QProgressBar *pb1 = nullptr;
    QLabel *lbl_legendAnswered = nullptr; // "已答", after the results "正确"
    QLabel *lbl_legendCurrent = nullptr;  // "在答", after the results "错误"
    QLabel *lbl_legendOpen = nullptr;

    // The cell of question n (Dy_panel<n>); null when the board has none.
    BoardCellWidget *cell(int n) const;
    int cellCount() const { return static_cast<int>(m_cells.size()); }
    // The number (LSID) of the question whose page is shown; 0 before any.
    int shownNumber() const { return m_shown; }
    // The calculator, when open.
    TFrm_Calculator *calculator() const { return m_calculator; }
    int minutesLeft() const { return m_clock.minutesLeft(); }
    bool clockRunning() const { return m_timer.isActive(); }

    // Handlers, public for the entry window and the tests.
    void btn_PrevClick();
    void btn_NextClick();
    void btn3Click();
    void btn5Click();
    void tmrtime1Timer();
    void Dy_panelClick(int n);
    void img2Click();
    void wb1BeforeNavigate2(const QString &url);
    void RefreshCard();
    // The results window's colouring: right green, wrong red, legend 正确 / 错误.
    void showResultColours(const QList<QuestionState> &states);

Q_SIGNALS:
    // A page was written for question `number` (tests wait for it).
    void pageShown(int number);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void BuildCard();
    bool showPage(const PagingStep &step);
    void FirstProblem();
    void GotoProblem();
    void PrevProblem();
    void NextProblem();
    void applyButtonRule();
    void move(int target, void (TFrm_PeopleMachineMain::*pageTurn)());
    void saveAnswer(int no, const QString &answer);
    void updateAnswered(int answered);
    void placeBrowser();
    void setLegend(bool results);

    store::Database &m_db;
    ExamServices m_services;
    ExamClock m_clock;
    QTimer m_timer;
    QList<BoardCellWidget *> m_cells;
    QList<QWidget *> m_boardTitles;
    QPointer<TFrm_Calculator> m_calculator;
    int m_shown = 0;
    int m_boardBottom = 0;
    int m_total = 0;
    bool m_formShown = false;
    bool m_handingIn = false;
};

// The exam window of the running exam; null when none is open.
extern QPointer<TFrm_PeopleMachineMain> Frm_PeopleMachineMain;

} // namespace exam
