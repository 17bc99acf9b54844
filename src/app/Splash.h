#pragma once

#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace app {

// 60 px above the centre of `screen`, halves rounded toward zero.
QPoint splashPosition(const QSize &screen, const QSize &window);

// The start-up picture. When its timer fires it hides, runs the main window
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
    bool pictureLoaded() const { return m_pictureLoaded; }
    QTimer *timer() { return &Timer1; }

Q_SIGNALS:
    void handedOver();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Timer1Timer();

    QTimer Timer1;
    QLabel *m_image = nullptr;
    QWidget *m_main = nullptr;
    bool m_pictureLoaded = false;
};

extern TfrmSplash *frmSplash;

} // namespace app
