/*
 * Shows composed question pages in a web engine view and turns what the page does back into
 * program events. Page::writePageText stores the text in pagestore under a fresh address, loads it
 * and arms a stall timer. onLoadingChanged marks the page ready, runs the DOM actions that
 * whenReady queued, then emits pageReady. Navigation requests pass through classifyNavigation:
 * command addresses are refused and re-emitted as commandRequested from the event loop, fragment
 * jumps scroll, and clicked web links open on the desktop. PageView wraps one Page and adds the
 * accessible page name, announcements, and a zoom that is shared per kind through file-level
 * tables and the settings; m_alive lets deferred callbacks detect a destroyed page.
 */
#include "pages/PageView.h"

#include "base/ProgramFolder.h"
#include "base/Settings.h"
#include "pages/PageKeys.h"
#include "pages/PageScheme.h"
#include "pages/PageTemplate.h"
#include "pages/PagesLog.h"
#include "pages/RequestGuard.h"
#include "ui/Accessible.h"
#include "ui/Desktop.h"

#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <utility>

namespace pages {

namespace {

const char *const kCommandPrefixes[] = {"ctfk", "ctsc", "note", "stat", "scbt_", "zans"};

// Element access runs isolated from the page's own script, which therefore
// cannot shadow the DOM functions it relies on.
constexpr quint32 kDomWorld = QWebEngineScript::ApplicationWorld;
// A load whose progress has not moved for this long is taken as stalled.
constexpr int kStallMs = 15000;
// How many times loadStalled reloads the same address before it only logs and stops; writePageText
// resets the count for each new page.
constexpr int kStallRetries = 3;
// File-wide, and read only in writePageText, so a PageSeam::setStallMs change applies to pages
// written afterwards, not to a load already under way.
int stallMs = kStallMs;
// Shared by every Page: whichever page next receives end reports for its current address swallows
// that many, so those loads look stalled.
int finishesToDrop = 0;

// Binds the element to `e` inside a function; when no element has the id, the script's value is
// null, which valueResult and doneResult read as not found. The id goes through jsStringLiteral,
// so no id can end the string early.
QString elementScript(const QString &id, const QString &action)
{
    return QStringLiteral("(function(){var e=document.getElementById(") + jsStringLiteral(id) +
           QStringLiteral(");if(!e)return null;") + action + QStringLiteral("})()");
}

// Returns a one-element array, so an absent attribute (value "" with found true) can be told apart
// from an absent element (null).
QString getAttributeScript(const QString &id, const QString &name)
{
    return elementScript(id, QStringLiteral("var v=e.getAttribute(") + jsStringLiteral(name) +
                                 QStringLiteral(");return [v===null?\"\":String(v)];"));
}

QString setAttributeScript(const QString &id, const QString &name, const QString &value)
{
    return elementScript(id, QStringLiteral("e.setAttribute(") + jsStringLiteral(name) + QLatin1Char(',') +
                                 jsStringLiteral(value) + QStringLiteral(");return true;"));
}

// Anything other than a list of exactly one item, including null for a missing element, gives the
// callback an empty value and found false.
ScriptCallback valueResult(ValueCallback callback)
{
    return [callback = std::move(callback)](const QVariant &result) {
        const QVariantList list = result.toList();
        if (list.size() == 1)
            callback(list.first().toString(), true);
        else
            callback(QString(), false);
    };
}

ScriptCallback doneResult(DoneCallback callback)
{
    // An empty callback gives an empty ScriptCallback, which makes runGuarded run the script with
    // no result handler; otherwise null (no element) converts to false.
    if (!callback)
        return {};
    return [callback = std::move(callback)](const QVariant &result) { callback(result.toBool()); };
}

// Runs once the page's markup is parsed, before the page counts as loaded.
// The bodies stay as the renderers write them (the bank's own markup, also
// printed by the command-line tool); what a screen reader needs is added here:
// - every answer control gets a name: a radio button or check box the option's
//   letter and the text that follows it, a drop-down the question after it;
// - one polite live region (#zt-live), where window.ztAnnounce(text) puts
//   what should be read out without moving the reader (a verdict, a warning).
// Controls the markup already labels keep their labels.
QString accessibilityScript()
{
    // The first line returns at once when there is no body yet or #zt-live already exists, so a
    // second run on the same document adds nothing. Option text is gathered up to a line break, a
    // control or a block element, so one option's label does not take in the next option. Labels:
    // value "B" with following text "B red" keeps the text as it is; text "red" is joined after
    // the letter; an option with no text gets just the letter.
    return QStringLiteral(R"js((function(){
if (!document.body || document.getElementById('zt-live')) return;
var squash = function(t){ return t.replace(/\s+/g, ' ').trim(); };
var stops = {BR:1, INPUT:1, SELECT:1, DIV:1, P:1, TABLE:1, HR:1, TR:1, TD:1};
var labelled = function(e){
  return !!(e.getAttribute('aria-label') || e.getAttribute('aria-labelledby') || (e.labels && e.labels.length));
};
var textAfter = function(e){
  var out = '';
  for (var n = e.nextSibling; n; n = n.nextSibling) {
    if (n.nodeType === 3) out += n.nodeValue;
    else if (n.nodeType === 1) { if (stops[n.tagName]) break; out += n.textContent; }
  }
  return squash(out);
};
var questionAfter = function(e){
  for (var n = e.nextSibling; n; n = n.nextSibling) {
    if (n.nodeType === 1 && (n.tagName === 'SELECT' || n.tagName === 'INPUT')) break;
    var t = squash(n.textContent || '');
    if (t) return t;
  }
  return '';
};
var options = document.querySelectorAll('input[type=radio],input[type=checkbox]');
for (var i = 0; i < options.length; ++i) {
  var o = options[i];
  if (labelled(o)) continue;
  var letter = o.value || '';
  var text = textAfter(o);
  o.setAttribute('aria-label', !text ? letter : (letter && text.indexOf(letter) !== 0 ? letter + '\u3001' + text : text));
}
var lists = document.querySelectorAll('select');
for (var j = 0; j < lists.length; ++j) {
  var s = lists[j];
  if (labelled(s)) continue;
  var q = questionAfter(s);
  s.setAttribute('aria-label', q ? '\u7b54\u6848\uff1a' + q : '\u7b54\u6848');
}
// The bank's buttons give the focus away as they get it, which leaves the
// keyboard no way to them; they keep it here (a click shows no ring).
var blurring = document.querySelectorAll('input[onfocus]');
for (var b = 0; b < blurring.length; ++b)
  if (blurring[b].getAttribute('onfocus').replace(/\s|;/g, '') === 'this.blur()') blurring[b].removeAttribute('onfocus');
var live = document.createElement('div');
live.id = 'zt-live';
live.setAttribute('role', 'status');
live.setAttribute('aria-live', 'polite');
live.setAttribute('aria-atomic', 'true');
live.style.cssText = 'position:absolute;width:1px;height:1px;margin:-1px;padding:0;border:0;overflow:hidden;'
  + 'clip:rect(0,0,0,0);white-space:nowrap;';
document.body.appendChild(live);
window.ztAnnounce = function(text){ live.textContent = String(text); };
})();)js");
}

// A script of ours that runs in every page the collection's page loads
// (never in its frames).
void addScript(QWebEngineScriptCollection &scripts, const QString &name, const QString &source,
               QWebEngineScript::InjectionPoint at, quint32 world)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(at);
    script.setWorldId(world);
    script.setRunsOnSubFrames(false);
    // Callers that must not hold a script twice, such as setPageName and enableQuestionKeys, look
    // the name up themselves before they insert.
    scripts.insert(script);
}

} // namespace

bool isCommandAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // Real web sites have dotted host names; command addresses never do.
    const QString host = url.host();
    // An empty host, or a dotted one such as ctfk.example.org, is never a command, even when the
    // prefix matches.
    if (host.isEmpty() || host.contains(QLatin1Char('.')))
        return false;
    for (const char *prefix : kCommandPrefixes) {
        if (host.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

NavigationKind classifyNavigation(const QUrl &url, bool isMainFrame, const QUrl &baseFolder)
{
    // The command check comes first, so a command address is refused and reported even when it
    // comes from a frame, instead of being let through as a frame load.
    if (isCommandAddress(url))
        return NavigationKind::Command;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String(pageSchemeName()) || scheme == QLatin1String("about"))
        return NavigationKind::PageLoad;
    // Frames inside a page never replace it.
    if (!isMainFrame)
        return NavigationKind::PageLoad;
    // The page's <base> points at the program folder, so "#point_5" set by
    // the page or the host resolves to the folder; it is meant as a jump.
    if (url.hasFragment() && !baseFolder.isEmpty() &&
        url.adjusted(QUrl::RemoveFragment) == baseFolder.adjusted(QUrl::RemoveFragment))
        return NavigationKind::InPageJump;
    // Reached only in the main frame, by a fragment URL outside the base folder or a plain dotted
    // web address; both go to the desktop handling.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return NavigationKind::External;
    // Anything else in the main frame, a file: URL for instance, would replace the page and is
    // refused.
    return NavigationKind::Refused;
}

QString jsStringLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = u >= 0x20 && u < 0x7f && u != u'"' && u != u'\\' && u != u'<' && u != u'>' && u != u'\'';
        if (plain)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
    }
    out += QLatin1Char('"');
    return out;
}

// --- Page --------------------------------------------------------------------------

Page::Page(QObject *parent) : QWebEnginePage(parent)
{
    init();
}

Page::Page(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    init();
}

void Page::init()
{
    // A fresh token for each page; the weak copies that deferred lambdas hold expire once the
    // destructor resets it.
    m_alive = std::make_shared<int>(0);
    // Both are set up on this page's profile before the first load, so the address that
    // writePageText loads can be served.
    PageSchemeHandler::ensureInstalled(profile());
    RequestGuard::ensureInstalled(profile());
    // Page script may neither open windows nor reach beyond what the guard lets through.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // The exam command script runs at document creation, before the page's own script, and in the
    // page's world so page code can reach it. The accessibility script waits for parsed markup
    // because it walks the controls.
    addScript(scripts(), QStringLiteral("zt-exam-command"), examCommandScript(), QWebEngineScript::DocumentCreation,
              QWebEngineScript::MainWorld);
    addScript(scripts(), QStringLiteral("zt-accessibility"), accessibilityScript(), QWebEngineScript::DocumentReady,
              QWebEngineScript::MainWorld);
    connect(this, &QWebEnginePage::loadingChanged, this, &Page::onLoadingChanged);
    // Progress is recorded only so that loadStalled can tell a slow load from a stuck one.
    connect(this, &QWebEnginePage::loadProgress, this, [this](int progress) { m_progress = progress; });
    // Single shot: writePageText and loadStalled start it, and the end of the current address's
    // load stops it.
    m_stall = new QTimer(this);
    m_stall->setSingleShot(true);
    connect(m_stall, &QTimer::timeout, this, &Page::loadStalled);
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [](RenderProcessTerminationStatus status, int exitCode) {
                qCWarning(lcPages) << "page renderer ended" << status << exitCode;
            });
}

Page::~Page()
{
    // The token goes first, so script results that arrive later are dropped. Queued actions are
    // discarded without running, and the page's bytes are removed from pagestore.
    m_alive.reset();
    m_pending.clear();
    if (!m_address.isEmpty())
        pagestore::remove(m_address);
}

void Page::writePageText(const QString &pageText, const QUrl &base)
{
    const QUrl previous = m_address;
    m_text = pageText;
    m_base = base;
    // The new address is stored before load(), so onLoadingChanged, which ignores other URLs,
    // treats a late report for the previous page as noise. The previous bytes are removed only
    // after the new load has been started.
    m_address = pagestore::put(servedBytes(pageText));
    // From here on, element access and runScript calls queue until this page's load ends.
    m_ready = false;
    m_ok = false;
    m_stallRetries = 0;
    m_stall->setInterval(stallMs);
    m_progress = 0;
    m_progressSeen = 0;
    qCDebug(lcPages) << "writing" << m_address << pageText.size() << "characters";
    load(m_address);
    m_stall->start();
    if (!previous.isEmpty())
        pagestore::remove(previous);
}

void Page::writePage(const QString &body)
{
    // The folder is read at every write, so the head's <base> and m_base agree for this page;
    // classifyNavigation needs that to recognise in-page jumps.
    const QString folder = base::ProgramFolder::path();
    writePageText(composePage(PageHead(folder), body), BaseUrl(folder));
}

void Page::writeExamPage(const QString &body)
{
    const QString folder = base::ProgramFolder::path();
    writePageText(composePage(ExamPageHead(folder), body), BaseUrl(folder));
}

void Page::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    // Reports for other addresses and start reports are ignored; only the end of the current
    // page's load, success or failure, makes the page ready.
    if (info.url() != m_address || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    if (finishesToDrop > 0) {
        --finishesToDrop;
        return;
    }
    m_stall->stop();
    m_ready = true;
    // An error page counts as a failure even when its status says it succeeded.
    m_ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !info.isErrorPage();
    if (!m_ok)
        qCWarning(lcPages) << "page did not load" << info.url() << info.status() << info.errorString();
    // Every page stands alone; there is nothing to go back to.
    history()->clear();
    // The queue is swapped out first, so an action that writes a new page gets a fresh queue for
    // that page. If an action destroys this page, the expired token stops the loop before any
    // member is touched.
    const std::weak_ptr<int> alive = m_alive;
    std::vector<std::function<void()>> pending;
    pending.swap(m_pending);
    for (auto &action : pending) {
        if (alive.expired())
            return;
        action();
    }
    // Emitted after the queued scripts have been handed to the engine; their results come back
    // later.
    Q_EMIT pageReady(m_ok);
}

void Page::loadStalled()
{
    // Three outcomes: progress has moved, so wait another interval; retries are used up, so log
    // and let the timer lapse; otherwise reload the same address. Example at 15 s: a load stuck at
    // 0 % is reloaded at 15 s; one stuck at 40 % first counts as moving and is reloaded at 30 s.
    // After three reloads the page stays not ready and queued actions keep waiting.
    if (m_ready)
        return;
    // A large page still coming in is slow, not stalled.
    if (m_progress != m_progressSeen) {
        m_progressSeen = m_progress;
        m_stall->start();
        return;
    }
    if (m_stallRetries >= kStallRetries) {
        qCWarning(lcPages) << "page still not loaded after" << m_stallRetries << "tries:" << m_address;
        return;
    }
    ++m_stallRetries;
    qCWarning(lcPages) << "page load stalled at" << m_progress << "% after" << m_stall->interval()
                       << "ms, given again:" << m_address;
    m_progress = 0;
    m_progressSeen = 0;
    load(m_address);
    m_stall->start();
}

void Page::whenReady(std::function<void()> action)
{
    // Runs at once when the page is ready, even when the last load failed; otherwise the action
    // waits for the current load to end.
    if (m_ready)
        action();
    else
        m_pending.push_back(std::move(action));
}

void Page::runGuarded(const QString &script, quint32 world, ScriptCallback callback)
{
    // Without a callback the script runs with no result handling; with one, a result that arrives
    // after the page is destroyed is dropped.
    if (!callback) {
        runJavaScript(script, world);
        return;
    }
    const std::weak_ptr<int> alive = m_alive;
    runJavaScript(script, world, [alive, callback = std::move(callback)](const QVariant &result) {
        if (!alive.expired())
            callback(result);
    });
}

void Page::getElementValue(const QString &id, ValueCallback callback)
{
    getAttribute(id, QStringLiteral("value"), std::move(callback));
}

void Page::setElementValue(const QString &id, const QString &value, DoneCallback callback)
{
    setAttribute(id, QStringLiteral("value"), value, std::move(callback));
}

void Page::getAttribute(const QString &id, const QString &name, ValueCallback callback)
{
    // The script text is fixed when the call is made. Calls made before the load ends run in the
    // order they were given.
    whenReady([this, script = getAttributeScript(id, name), cb = valueResult(std::move(callback))]() mutable {
        runGuarded(script, kDomWorld, std::move(cb));
    });
}

void Page::setAttribute(const QString &id, const QString &name, const QString &value, DoneCallback callback)
{
    whenReady([this, script = setAttributeScript(id, name, value), cb = doneResult(std::move(callback))]() mutable {
        runGuarded(script, kDomWorld, std::move(cb));
    });
}

void Page::runScript(const QString &script, ScriptCallback callback)
{
    // Runs in the main world, so the script can call the page's own functions.
    whenReady([this, script, cb = std::move(callback)]() mutable {
        runGuarded(script, QWebEngineScript::MainWorld, std::move(cb));
    });
}

void Page::scrollToAnchor(const QString &anchor)
{
    // This runs at once rather than through whenReady, because it only answers a jump that the
    // loaded page asked for. It looks up the id first, then the first element with that name.
    if (anchor.isEmpty())
        return;
    // Scrolls every time, even when the same anchor is asked for twice.
    runGuarded(QStringLiteral("(function(a){var e=document.getElementById(a);"
                              "if(!e){var n=document.getElementsByName(a);e=n.length?n[0]:null;}"
                              "if(e)e.scrollIntoView();})(") +
                   jsStringLiteral(anchor) + QLatin1Char(')'),
               QWebEngineScript::MainWorld, {});
}

bool Page::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    switch (classifyNavigation(url, isMainFrame, m_base)) {
    case NavigationKind::PageLoad:
        return true;
    case NavigationKind::Command: {
        qCInfo(lcPages) << "command" << url;
        // Reported after the engine has its answer: the handler may open a
        // modal window or write a new page.
        const std::weak_ptr<int> alive = m_alive;
        // Queued: the handler may open a modal window or write a new page, which must not happen
        // inside the engine's navigation callback.
        QMetaObject::invokeMethod(
            this,
            [this, alive, text = url.toString()] {
                if (!alive.expired())
                    Q_EMIT commandRequested(text);
            },
            Qt::QueuedConnection);
        // Returning false keeps the current document, so its DOM and the user's answers stay there
        // for the handler to read.
        return false;
    }
    case NavigationKind::InPageJump:
        scrollToAnchor(url.fragment(QUrl::FullyDecoded));
        return false;
    case NavigationKind::External:
        // Only a click opens outside; a scripted or redirected move to the web is logged and
        // dropped.
        if (type == NavigationTypeLinkClicked) {
            qCInfo(lcPages) << "opening outside" << url;
            ui::openOnDesktop(url);
        } else {
            qCInfo(lcPages) << "refused navigation away from the page" << url << type;
        }
        return false;
    case NavigationKind::Refused:
        qCInfo(lcPages) << "refused navigation away from the page" << url << type;
        return false;
    }
    return false;
}

void Page::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                    const QString &sourceID)
{
    qCInfo(lcPages).noquote() << "page script" << level << sourceID << lineNumber << message;
}

// --- PageView ----------------------------------------------------------------------

namespace {

// Ascending. The first and last entries also bound the values accepted from the settings.
constexpr double kZoomSteps[] = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

QString zoomSetting(const QString &kind)
{
    return QStringLiteral("zoom/") + kind;
}

// The views that show a zoom kind, so a change reaches every open one.
QList<PageView *> &zoomedViews()
{
    // A view joins the first time it gets a kind and leaves in its destructor, so zoomBy does not
    // reach destroyed views.
    static QList<PageView *> views;
    return views;
}

// Each kind's zoom, read from the settings once; a settings file that
// cannot be written still leaves the choice in force until the program ends.
QHash<QString, double> &zoomOfKinds()
{
    static QHash<QString, double> zooms;
    return zooms;
}

double currentZoom(const QString &kind)
{
    auto it = zoomOfKinds().find(kind);
    if (it == zoomOfKinds().end()) {
        bool ok = false;
        double z = base::Settings::value(zoomSetting(kind), 1.0).toDouble(&ok);
        // A stored value that is not a number, or that lies outside 0.5–3.0, falls back to 1.0;
        // e.g. a stored 4.0 reads as 1.0. Once cached, the value is not read from the settings
        // again.
        if (!ok || z < kZoomSteps[0] || z > std::end(kZoomSteps)[-1])
            z = 1.0;
        it = zoomOfKinds().insert(kind, z);
    }
    return *it;
}

} // namespace

double nextZoomStep(double current, int direction)
{
    // The 0.001 tolerance treats a value next to a step as on it. Going up from 1.0 gives 1.1;
    // from 1.05, up gives 1.1 and down gives 1.0. At 3.0 up stays 3.0. Any direction that is not
    // above zero steps down, so zoomBy handles 0 before calling.
    if (direction > 0) {
        for (double step : kZoomSteps)
            if (step > current + 0.001)
                return step;
        return std::end(kZoomSteps)[-1];
    }
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < current - 0.001)
            return *it;
    return kZoomSteps[0];
}

PageView::PageView(QWidget *parent) : QWebEngineView(parent), m_page(new Page(this))
{
    setPage(m_page);
    // Back, reload and the like would only lose the page's answers.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Created before setPageName, which sets the accessible name that the live region reads out
    // together with the page.
    m_live = new ui::LiveRegion(this);
    setPageName(QStringLiteral("题目"));
    connect(m_page, &Page::commandRequested, this, &PageView::commandRequested);
}

PageView::~PageView()
{
    zoomedViews().removeAll(this);
}

void PageView::setZoomKind(const QString &kind)
{
    // The shortcuts and the loadFinished hook are made only on the first call. Later calls just
    // switch the kind, and the hook reads m_zoomKind when it fires, so it follows the switch.
    if (m_zoomKind.isEmpty()) {
        zoomedViews().append(this);
        const auto key = [this](const QKeySequence &sequence, int direction) {
            auto *s = new QShortcut(sequence, this);
            s->setContext(Qt::WidgetWithChildrenShortcut);
            connect(s, &QShortcut::activated, this, [this, direction] { zoomBy(direction); });
        };
        key(QKeySequence(Qt::CTRL | Qt::Key_Plus), 1);
        // Ctrl+= also zooms in, for keyboards where plus needs Shift.
        key(QKeySequence(Qt::CTRL | Qt::Key_Equal), 1);
        key(QKeySequence(Qt::CTRL | Qt::Key_Minus), -1);
        key(QKeySequence(Qt::CTRL | Qt::Key_0), 0);
        // A page loaded later starts at the normal size in the engine.
        connect(m_page, &QWebEnginePage::loadFinished, this, [this] { applyZoom(currentZoom(m_zoomKind)); });
    }
    m_zoomKind = kind;
    applyZoom(currentZoom(kind));
}

void PageView::zoomBy(int direction)
{
    if (m_zoomKind.isEmpty())
        return;
    // The in-memory table changes even when saving fails, so the choice holds for this run.
    // Example: from 1.0, +1 gives 1.1, which is announced as 110 %.
    const double factor = direction == 0 ? 1.0 : nextZoomStep(currentZoom(m_zoomKind), direction);
    zoomOfKinds().insert(m_zoomKind, factor);
    if (!base::Settings::setValue(zoomSetting(m_zoomKind), factor))
        qCWarning(lcPages) << "page zoom not kept: the settings file cannot be written";
    // Every registered view of the same kind, this one included, takes the new factor.
    for (PageView *view : std::as_const(zoomedViews()))
        if (view->m_zoomKind == m_zoomKind)
            view->applyZoom(factor);
    announce(QStringLiteral("页面缩放%1%").arg(qRound(factor * 100)));
}

void PageView::enableQuestionKeys()
{
    const QString name = QStringLiteral("zt-question-keys");
    // Added at DocumentReady, so it applies to documents loaded after the call; a second call
    // finds the name and adds nothing.
    if (!m_page->scripts().find(name).isEmpty())
        return;
    // Its own world: the page's script and ours cannot reach each other's
    // names, and the clicks it makes reach the page as a hand's would.
    addScript(m_page->scripts(), name, questionKeysScript(), QWebEngineScript::DocumentReady,
              QWebEngineScript::ApplicationWorld);
}

void PageView::applyZoom(double factor)
{
    // Skips a set that would change nothing, for example when loadFinished reapplies a factor that
    // is already in force.
    if (!qFuzzyCompare(m_page->zoomFactor(), factor))
        m_page->setZoomFactor(factor);
}

void WritePage(PageView &view, const QString &body)
{
    view.writePage(body);
}

void WriteExamPage(PageView &view, const QString &body)
{
    view.writeExamPage(body);
}

bool waitForLoad(Page &page, int timeoutMs)
{
    // When the page is already ready, the result of the last load is returned with no wait.
    if (page.isReady())
        return page.lastLoadOk();
    QPointer<Page> guard(&page);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&page, &Page::pageReady, &loop, &QEventLoop::quit);
    QObject::connect(&page, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // Nested event loop: other events, command handlers included, can run while it waits. It ends
    // on pageReady, on the page's destruction or at the timeout; a page that loadStalled gave up
    // on waits out the whole timeout.
    loop.exec();
    // The QPointer catches a page destroyed during the wait. A load that ends after the timeout
    // still gives false here.
    return guard && guard->isReady() && guard->lastLoadOk();
}

bool waitForLoad(PageView &view, int timeoutMs)
{
    return waitForLoad(*view.browserPage(), timeoutMs);
}

void PageView::setPageName(const QString &name)
{
    setAccessibleName(name);
    const QString title = QStringLiteral("document.title = %1;").arg(jsStringLiteral(name));
    const QString scriptName = QStringLiteral("zt-page-name");
    // The old title script is removed first, so each document sets the name only once.
    for (const QWebEngineScript &old : m_page->scripts().find(scriptName))
        m_page->scripts().remove(old);
    addScript(m_page->scripts(), scriptName, title, QWebEngineScript::DocumentReady, QWebEngineScript::ApplicationWorld);
    // The injected script only runs on later loads, so a page that is already written and loaded
    // gets the title at once.
    if (m_page->isReady() && !m_page->pageText().isEmpty())
        m_page->runJavaScript(title, QWebEngineScript::ApplicationWorld);
}

QString PageView::lastAnnounced() const
{
    return m_live->text();
}

void PageView::announce(const QString &text)
{
    m_live->say(text);
    // The text travels as a JSON string: whatever it holds stays text.
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    // The view's own region speaks at once; the page part waits for the load through runScript and
    // does nothing when the page lacks ztAnnounce.
    runScript(QStringLiteral("window.ztAnnounce && window.ztAnnounce(%1[0]);").arg(literal));
}

namespace PageSeam {
void setStallMs(int ms)
{
    // Zero or a negative value brings back the default of kStallMs.
    stallMs = ms > 0 ? ms : kStallMs;
}
void dropLoadFinishes(int count)
{
    // Replaces any count still left rather than adding to it.
    finishesToDrop = count;
}
} // namespace PageSeam

} // namespace pages
