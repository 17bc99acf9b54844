/*
 * Shows the start-up picture on its screen for a fixed time, then hands over to the main window.
 * The constructor loads the picture and writes a log line when it is missing, then starts a
 * precise single-shot timer. When the timer fires, the splash hides, emits handedOver, runs the
 * main window modally and closes. Because it deletes itself on close, its destructor clears the
 * global pointer, and the application quits on its destruction.
 */
#include "app/Splash.h"

#include "app/AppLog.h"
#include "app/MainWindow.h"
#include "base/Log.h"
#include "base/ProgramFolder.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace app {

TfrmSplash *frmSplash = nullptr;

QPoint splashPosition(const QSize &screen, const QSize &window)
{
    // With a 1920×1080 screen and the 523×285 splash: x = 1397/2 = 698, y = 795/2 − 60 = 337.
    return {(screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2 - 60};
}

TfrmSplash::TfrmSplash(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("TfrmSplash { background: #ffffff; border: 1px solid #1d5f7a; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_image = new QLabel(this);
    m_image->setScaledContents(true);
    layout->addWidget(m_image);

    // The program folder is taken from the executable's path here because the
    // main window, which normally sets it, does not exist yet.
    const QString file = base::ProgramFolder::picture(QStringLiteral("Images/Splash.jpg"));
    QPixmap picture;
    m_pictureLoaded = picture.load(file);
    if (m_pictureLoaded) {
        m_image->setPixmap(picture);
    } else {
        try {
            WriteLog(QStringLiteral("启动画面图片加载失败：") + QDir::toNativeSeparators(file));
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "splash picture missing and the log cannot be written:" << e.what();
        }
    }

    // A coarse timer may fire up to 5 % early; the splash promises its full time.
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setSingleShot(true);
    Timer1.setInterval(kShowMs);
    connect(&Timer1, &QTimer::timeout, this, &TfrmSplash::Timer1Timer);
    Timer1.start();
}

TfrmSplash::~TfrmSplash()
{
    // Cleared only while it still names this splash, so a newer splash's pointer survives.
    if (frmSplash == this)
        frmSplash = nullptr;
}

void TfrmSplash::showEvent(QShowEvent *event)
{
    // The screen's top-left is added so the splash centres on the screen it is on, not at the
    // desktop origin.
    if (const QScreen *s = screen())
        move(s->geometry().topLeft() + splashPosition(s->geometry().size(), size()));
    QWidget::showEvent(event);
}

void TfrmSplash::Timer1Timer()
{
    Timer1.stop();
    hide();
    Q_EMIT handedOver();
    // Without a main window, or with one of another class, the splash just closes.
    if (auto *main = qobject_cast<TFrm_Main *>(m_main)) {
        main->runModal();
        main->close();
    }
    close();
}

} // namespace app
