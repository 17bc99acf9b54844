#pragma once

// Pages are served from memory through a URL scheme of our own, so pages of
// any size load and still reach the program folder's pictures through
// `<base href="file:///…/">`.

#include "store/Media.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <optional>

class QWebEngineProfile;

namespace pages {

// The scheme's name ("ztpage"); pages live at ztpage://page/<n>.
QByteArray pageSchemeName();

// Registers the scheme with the web engine. Must run before QApplication is
// constructed (the program's main and every test that shows pages); a later
// call only logs a warning. Also asks for shared OpenGL contexts, which the
// web engine needs to be told before the application object exists.
// Calling it more than once is harmless. Also calls shareRendererProcesses()
// and setFormulasAsMathematics().
void registerPageScheme();

// Lets all pages of the scheme share one renderer process (the web engine's
// process-per-site model, through QTWEBENGINE_CHROMIUM_FLAGS) unless the
// environment already names a process model. Before the application object.
void shareRendererProcesses();

// Turns on the engine's MathML layout (through QTWEBENGINE_CHROMIUM_FLAGS),
// so formulas kept as MathML show as mathematics. Before the application
// object.
void setFormulasAsMathematics();

// The bytes served for a page text: UTF-8 (the reply's MIME type names the
// charset, which outranks the page's own meta tag), with the page script's
// call form `window.location.href('…')`, which the engine rejects, turned
// into `window.location.assign('…')`; an exam answer's call
// `window.location.href('http://scbt_…')` becomes `ztExamCommand('http://scbt_…')`
// (examCommandScript()). Nothing else changes.
QByteArray servedBytes(const QString &pageText);

// The script every page gets before its own runs: `ztExamCommand(address)`
// navigates to the exam answer command with the question's answer and the
// page's verdict as they stand at the click, "http://scbt_5/?zt_answer=AC&zt_result=error".
QString examCommandScript();

// The MIME type of every served page.
QByteArray pageMimeType();

// Files of the program folder's assets/ folder (the chart library) that
// pages load: ztpage://page/assets/<name>. Only plain file names of that
// folder are served; nothing else of the disk is reachable.
QUrl assetAddress(const QString &name);

// Where the pictures questions show (ztpage://page/media/<hash>.<suffix>)
// are read from: the open bank. Without a source, or for a hash it does not
// know, the picture is not found. An SVG is served only when it carries no
// script, whatever the bank holds.
using MediaSource = std::function<std::optional<store::media::Picture>(const QString &hash)>;
void setMediaSource(MediaSource source);

// Pages held in memory until the view that wrote them replaces them or goes.
namespace pagestore {
// Stores the bytes under a fresh address and returns it.
QUrl put(const QByteArray &bytes);
void remove(const QUrl &address);
// The bytes at an address; null when there are none.
QByteArray bytes(const QUrl &address);
// How many pages are held (memory bookkeeping, tests).
int size();
} // namespace pagestore

// Answers the engine's requests for our scheme from the page store.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit PageSchemeHandler(QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // Installs one handler on the profile unless it already has one.
    static void ensureInstalled(QWebEngineProfile *profile);
};

} // namespace pages
