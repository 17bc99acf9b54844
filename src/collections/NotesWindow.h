#pragma once

// The study-notes window: the question on top, read-only, and the user's
// note for it below. It works on the three values it is given (question,
// level type and tree node of the page the note command came from), so
// whatever other windows select while it is open, the note is filed under
// the page it was opened from.

#include <QDialog>

class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace store {
class Database;
}

namespace pages {
class PageView;
}

namespace collections {

class TFrm_Notes : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 997;
    static constexpr int kHeight = 514;

    // `levelType` and `treeId` are those of the node the question was shown
    // under; they are what the note is filed with.
    TFrm_Notes(store::Database &db, qint64 levelId, int levelType, qint64 treeId, QWidget *parent = nullptr);
    ~TFrm_Notes() override;

    qint64 levelId() const { return m_levelId; }
    int levelType() const { return m_levelType; }
    qint64 treeId() const { return m_treeId; }

    QWidget *Image1 = nullptr;
    QFrame *Panel1 = nullptr;
    pages::PageView *WebBrowser1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *SpeedButton1 = nullptr; // 确定
    QPushButton *SpeedButton2 = nullptr; // 取消

    // Loads the question page and the note (once, when first shown).
    void FormShow();
    // Saves the memo's whole text as the note and says so; stays open.
    void SpeedButton1Click();
    // Closes without saving.
    void SpeedButton2Click();

    // Leaving with a note changed since it was opened or last saved asks first.
    void reject() override;
    static QString discardQuestionText();

Q_SIGNALS:
    void noteSaved(qint64 levelId);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutChildren();

    store::Database &m_db;
    qint64 m_levelId;
    int m_levelType;
    qint64 m_treeId;
    bool m_shown = false;
    QString m_kept; // the note as it is stored, last read or saved
};

// Opens the notes window for a question modally and returns when it has
// closed (the window is gone by then). Every window whose page carries the
// notes button calls this for the note command and then relabels the button.
void runNotesWindow(store::Database &db, qint64 levelId, int levelType, qint64 treeId, QWidget *parent);

} // namespace collections
