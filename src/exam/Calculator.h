#pragma once

#include "exam/CalculatorEngine.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace exam {

// The exam window's calculator: a small window of its own beside the
// question, worked with the mouse or the keyboard. It does not block the
// exam window, and the exam window keeps only one.
class TFrm_Calculator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 264;
    static constexpr int kHeight = 372;

    explicit TFrm_Calculator(QWidget *owner);

    QString displayText() const;
    // The key with this face ("7", "÷", "CE", "√" …); null when there is none.
    QPushButton *key(const QString &face) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void press(const QString &face);
    void refresh();

    CalculatorEngine m_engine;
    QLabel *m_pending = nullptr;
    QLabel *m_display = nullptr;
};

} // namespace exam
