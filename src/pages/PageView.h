#pragma once

// The browser layer every window uses to show a question page: one Page (a
// QWebEnginePage) per browser control, wrapped in a PageView widget.
//
// - WritePage / WriteExamPage compose the page text and load it from memory.
//   Loading is asynchronous: the page's pageReady(ok) tells when it is there,
//   and waitForLoad() runs a local event loop for callers that must block.
// - Command addresses the page navigates to (favourite, feedback, notes,
//   statistics, exam answer) are refused, so the page and its DOM stay, and
//   reported through commandRequested(url) once control is back in the
//   event loop, so a handler may open modal windows safely.
// - DOM access is asynchronous as well; element access calls made while a
//   page is still loading wait for that page.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QWebEngineLoadingInfo;

namespace ui {
class LiveRegion;
}
class QWebEngineProfile;

namespace pages {

// found is false when the page has no element with the id.
using ValueCallback = std::function<void(const QString &value, bool found)>;
using DoneCallback = std::function<void(bool found)>;
using ScriptCallback = std::function<void(const QVariant &result)>;

// What a navigation is to the browser layer.
enum class NavigationKind {
    PageLoad,   // our own page (or about:blank, or a frame inside the page): passes
    Command,    // a command address: refused and reported
    InPageJump, // "#anchor" resolved against the page's base folder: refused, scrolled to
    External,   // a web or mail address in the main frame: refused, opened on the desktop
    Refused,    // anything else that would replace the page
};

// A command address: http(s) whose host (no dots) starts with "ctfk",
// "ctsc", "note", "stat", "scbt_" or "zans" (the answer watch), e.g.
// http://ctfk123/, http://stat1_123/, http://scbt_5/.
bool isCommandAddress(const QUrl &url);

// Classifies a navigation request. `baseFolder` is the base URL the current
// page was written with (BaseUrl), so a fragment that the page or the host
// resolves against it is recognised as a jump inside the page.
NavigationKind classifyNavigation(const QUrl &url, bool isMainFrame, const QUrl &baseFolder);

// `text` as a JavaScript string literal (double quotes, everything but plain
// printable ASCII escaped), so no text can break out of a script.
QString jsStringLiteral(const QString &text);

class Page : public QWebEnginePage {
    Q_OBJECT
public:
    explicit Page(QObject *parent = nullptr);
    explicit Page(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~Page() override;

    // Loads a complete page text (composePage) from memory under a fresh
    // address and frees the previous page's bytes. Returns at once.
    // `base` is the folder the page's <base> names (BaseUrl), if any.
    void writePageText(const QString &pageText, const QUrl &base = QUrl());
    void writePage(const QString &body);
    void writeExamPage(const QString &body);

    // The text of the page written last (before the served-bytes rewrite).
    QString pageText() const { return m_text; }
    QUrl pageAddress() const { return m_address; }
    // True when the page written last has finished loading (or none was
    // written); lastLoadOk() tells whether it loaded.
    bool isReady() const { return m_ready; }
    bool lastLoadOk() const { return m_ok; }

    // getElementById(id).getAttribute("value") / setAttribute("value", …).
    void getElementValue(const QString &id, ValueCallback callback);
    void setElementValue(const QString &id, const QString &value, DoneCallback callback = {});
    void getAttribute(const QString &id, const QString &name, ValueCallback callback);
    void setAttribute(const QString &id, const QString &name, const QString &value, DoneCallback callback = {});
    // Runs a script in the page's own world (it may call the page's
    // functions). The callback gets the script's completion value.
    void runScript(const QString &script, ScriptCallback callback = {});


Q_SIGNALS:
    void commandRequested(const QString &url);
    void pageReady(bool ok);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    void init();
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void loadStalled();
    void whenReady(std::function<void()> action);
    void runGuarded(const QString &script, quint32 world, ScriptCallback callback);
    void scrollToAnchor(const QString &anchor);

    QString m_text;
    QUrl m_address;
    QUrl m_base;
    bool m_ready = true;
    bool m_ok = true;
    // The engine now and then never finishes a load it was given, leaving a
    // blank window; a load that has not finished in this time is given again.
    QTimer *m_stall = nullptr;
    int m_stallRetries = 0;
    int m_progress = 0;
    int m_progressSeen = 0;
    std::vector<std::function<void()>> m_pending;
    // Result callbacks of scripts still running hold a weak reference to it;
    // it dies first in the destructor, so no callback runs on a dead page.
    std::shared_ptr<int> m_alive;
};

// Page zoom steps, as browsers take them: the step after `current` in
// `direction` (+1 larger, -1 smaller), staying within 50 % and 300 %.
double nextZoomStep(double current, int direction);

// The widget every window places where its browser control goes.
class PageView : public QWebEngineView {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);
    ~PageView() override;

    Page *browserPage() const { return m_page; }

    void writePage(const QString &body) { m_page->writePage(body); }
    void writeExamPage(const QString &body) { m_page->writeExamPage(body); }
    bool isReady() const { return m_page->isReady(); }

    void getElementValue(const QString &id, ValueCallback callback)
    {
        m_page->getElementValue(id, std::move(callback));
    }
    void setElementValue(const QString &id, const QString &value, DoneCallback callback = {})
    {
        m_page->setElementValue(id, value, std::move(callback));
    }
    void getAttribute(const QString &id, const QString &name, ValueCallback callback)
    {
        m_page->getAttribute(id, name, std::move(callback));
    }
    void setAttribute(const QString &id, const QString &name, const QString &value, DoneCallback callback = {})
    {
        m_page->setAttribute(id, name, value, std::move(callback));
    }
    void runScript(const QString &script, ScriptCallback callback = {})
    {
        m_page->runScript(script, std::move(callback));
    }
    // Puts `text` in the page's live region and in the view's own live line
    // (ui::LiveRegion), which a screen reader reads out without the reader
    // leaving its place (a verdict, a warning).
    void announce(const QString &text);
    QString lastAnnounced() const;

    // What the view shows ("练习题", "学习统计"…): the view's accessible
    // name and the title its pages' documents carry for a screen reader
    // (the bank's head titles every page "无标题文档"; the text served stays
    // as it is, the title is set once the page is there).
    void setPageName(const QString &name);

    // Makes the page text follow the zoom of `kind` (practice, exam,
    // notes…): Ctrl + and Ctrl − in the page zoom it, Ctrl 0 sets it back,
    // and the choice is kept in the user's settings for every page of the
    // kind, open now or later.
    void setZoomKind(const QString &kind);
    QString zoomKind() const { return m_zoomKind; }
    void zoomBy(int direction);  // +1, -1, or 0 for the normal size

    // Letters, digits, N and P answer and walk the questions of every page
    // the view shows from now on (see questionKeysScript()).
    void enableQuestionKeys();

Q_SIGNALS:
    void commandRequested(const QString &url);

private:
    void applyZoom(double factor);

    Page *m_page;
    ui::LiveRegion *m_live;
    QString m_zoomKind;
};

// Loads PageHead (program folder of base::ProgramFolder) + body wrapper +
// body into the view. Returns at once; see Page::pageReady.
void WritePage(PageView &view, const QString &body);
// The same with the exam head.
void WriteExamPage(PageView &view, const QString &body);

// Runs a local event loop until the page written last has loaded, or until
// timeoutMs passed. True when the page is there and loaded without error.
bool waitForLoad(Page &page, int timeoutMs = 30000);
bool waitForLoad(PageView &view, int timeoutMs = 30000);

// For tests: the engine's lost news of a finished load, on demand. The
// next `count` loads finish unheard, and a load is taken as stalled after
// `ms` (0: the program's own time) instead of waiting that long.
namespace PageSeam {
void setStallMs(int ms);
void dropLoadFinishes(int count);
} // namespace PageSeam

} // namespace pages
