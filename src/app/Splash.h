#pragma once

#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

namespace app {

// 60 px above the centre of `screen`, halves rounded toward zero.
QPoint splashPosition(const QSize &screen, const QSize &window);

// The start-up picture. The start-up work given to it runs while it shows;
// when its timer fires (and the work is done) it hides, runs the main window
// modally and closes itself afterwards, which ends the program.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 523;
    static constexpr int kHeight = 285;
    static constexpr int kShowMs = 2500;

    explicit TfrmSplash(QWidget *parent = nullptr);
    ~TfrmSplash() override;

    // The window the timer hands over to; run with its runModal().
    void setMainWindow(QWidget *main) { m_main = main; }
    // Work that runs once, right after the splash has been shown, or at the
    // latest when the timer fires; it may set the main window.
    void setWork(std::function<void()> work) { m_work = std::move(work); }
    bool workDone() const { return !m_work; }
    bool pictureLoaded() const { return m_pictureLoaded; }
    QTimer *timer() { return &Timer1; }

Q_SIGNALS:
    void handedOver();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Timer1Timer();
    void runWork();

    QTimer Timer1;
    QLabel *m_image = nullptr;
    QWidget *m_main = nullptr;
    std::function<void()> m_work;
    bool m_pictureLoaded = false;
};

extern TfrmSplash *frmSplash;

} // namespace app
