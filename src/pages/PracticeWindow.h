#pragma once

#include "pages/AnswerCapture.h"
#include "pages/PageButtons.h"
#include "pages/QuestionActions.h"
#include "pages/Renderers.h"
#include "ui/Chrome.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;

namespace store {
class Database;
}

namespace ui {
class PictureButton;
}

namespace pages {

class PageView;

// The chapter a practice window works on. Every window keeps its own copy,
// so its commands act on its own chapter whatever the main window selects
// afterwards.
struct ChapterRecord {
    qint64 treeId = 0;
    int levelType = 0;
    int problemCount = 0;
    QString title;
};

// A numbered box of the side column.
class AnswerBox : public QWidget {
    Q_OBJECT
public:
    enum class State { Untouched, Right, Wrong };
    AnswerBox(int number, QWidget *parent);

    int number() const { return m_number; }
    State state() const { return m_state; }
    void setState(State state);
    QColor colour() const;
    // What a screen reader's press does: goes to the question.
    Q_INVOKABLE void click();

Q_SIGNALS:
    void clicked(int number);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void describe();

    int m_number;
    State m_state = State::Untouched;
};

// The window in which one chapter is practised: its page, and a column of
// numbered boxes that jump to a question and show how it was answered.
class TFrm_Problem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1050;
    static constexpr int kHeight = 712;

    // `actions` carry out the page's favourite, notes and feedback buttons.
    TFrm_Problem(store::Database &db, const ChapterRecord &chapter, QuestionActions actions,
                 QWidget *parent = nullptr);
    ~TFrm_Problem() override;

    const ChapterRecord &chapter() const { return m_chapter; }
    QString Error_Problem_Id;

    QLabel *Lbl_Title = nullptr;
    QLabel *Lbl_Result = nullptr;
    QLabel *Lbl_Not_Result = nullptr;
    QLabel *LblTotal = nullptr;
    QLabel *StatusPanel1 = nullptr;
    PageView *wb1 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    ui::PictureButton *imgMin = nullptr;
    ui::PictureButton *imgMax = nullptr;
    ui::PictureButton *imgClose = nullptr;

    // The numbered boxes, 1-based: box(n) is Dy_panel<n>; null when absent.
    AnswerBox *box(int n) const;
    int boxCount() const { return static_cast<int>(m_boxes.size()); }
    int notDoneCount() const;
    // The rendered page (after show): its questions; the body went to the
    // browser, which keeps the page text (wb1->browserPage()->pageText()).
    const ChapterPage &page() const { return m_page; }

    void generalPanel(int total);
    void BtnOnclick(int n);
    void imgMaxClick();
    void imgMinClick();
    void imgCloseClick();
    // A command address from the page; also the entry for tests.
    void wb1BeforeNavigate2(const QString &url);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    ChapterContext context() const { return {m_chapter.treeId, m_chapter.levelType}; }
    void recordVerdict(int code, qint64 levelId, const QString &url);
    void updateCounters();
    void layoutTitleButtons();

    store::Database &m_db;
    ChapterRecord m_chapter;
    QuestionActions m_actions;
    AnswerCapture m_capture;
    ChapterPage m_page;
    QWidget *rzpnlTop = nullptr;
    QWidget *Pnl_Bottom = nullptr;
    QWidget *m_column = nullptr;
    QList<AnswerBox *> m_boxes;
    ui::TitleButtons m_titleButtons;
    bool m_shown = false;
    std::unique_ptr<PageButtons> m_buttons;
};

// The newest practice window; null when none is open.
extern QPointer<TFrm_Problem> Frm_Problem;

} // namespace pages
