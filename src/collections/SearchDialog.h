#pragma once

// The question-search dialog: a text, four scope boxes, search and close.
// Created once and shown modally by the search entry of the collection
// area; the boxes keep their ticks between openings, the text does not.

#include "collections/Search.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace store {
class Database;
}

namespace ui {
class PictureButton;
}

namespace collections {

class TFrm_Problem_Search : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 331;
    static constexpr int kTitleHeight = 34;

    // `database` gives the open database, or null while there is none.
    explicit TFrm_Problem_Search(std::function<store::Database *()> database, QWidget *parent = nullptr);
    ~TFrm_Problem_Search() override;

    QWidget *rzpnlTop = nullptr;
    QLabel *Lbl_Title = nullptr;
    ui::PictureButton *imgClose = nullptr;
    QWidget *rzpnlBody = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QCheckBox *RadioProblem = nullptr;        // 单选题
    QCheckBox *CommonAnswerProblem = nullptr; // 共用备选答案
    QCheckBox *ReadProblem = nullptr;         // 案例分析题
    QCheckBox *CommonProblem = nullptr;       // 共用题干单选题
    QPushButton *Button1 = nullptr;           // 查找试题
    QPushButton *Button3 = nullptr;           // 关闭查找

    // The ticked boxes; the two case boxes search the same table once.
    SearchScopes scopes() const;

    // Empties the text and puts the cursor in it (every opening).
    void FormShow();
    // Runs a search; the dialog stays open for another one.
    void Button1Click();
    void Button3Click();
    void imgCloseClick();

    // Whether the last opening ended with Esc: the user backed out, and the
    // entry lists the results without a word about them.
    bool closedByEscape() const { return m_closedByEscape; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<store::Database *()> m_database;
    bool m_closedByEscape = false;
};

} // namespace collections
