#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

/// Opens the targets of shape links. Links come from lesson files, so they
/// are outside input: only web pages (http, https) are opened directly; a
/// local file is opened only after the user confirmed its path, and never
/// when it is a program, a script or a desktop entry.
///
/// The two hooks (opening a URL with the desktop, asking the user) are
/// supplied by the callers: the canvas installs the question it asks (a
/// message box) when the library loads, tests and other front ends their
/// own. Without a confirm function no local file is opened. GUI thread only.
namespace LinkOpener {

enum class Kind { Page, File, Web, Refused };

/// Classifies a link text; for Web, `url` receives the parsed address, for
/// File the local path, for Page the page index (or -1 when it does not parse).
/// A "file://" link is File only for a local absolute path (host empty or
/// "localhost", percent-encoding decoded); any other is Refused.
Kind classify(const QString &link, QUrl *url = nullptr, QString *path = nullptr, int *pageIndex = nullptr);

/// True when a local file may be handed to the desktop: it exists and is
/// neither executable nor a script, installer or desktop entry.
bool isSafeLocalFile(const QString &path);

/// Opens a URL with the desktop's default handler; returns whether it did.
using OpenFunction = std::function<bool(const QUrl &)>;
/// Asks the user whether to open the local file at `path`; `parent` is the
/// widget to ask over (may be null).
using ConfirmFunction = std::function<bool(const QString &path, QWidget *parent)>;

void setOpenFunction(OpenFunction function);
void setConfirmFunction(ConfirmFunction function);
bool open(const QUrl &url);
bool confirmFile(const QString &path, QWidget *parent);

/// What became of a link handed to openOutside().
enum class Outcome {
    Opened,        ///< handed to the desktop
    Declined,      ///< the user said no, or the desktop could not open it
    RefusedLink,   ///< neither a web page nor a local file (another scheme, a page link)
    RefusedFile,   ///< a local file that is missing or could run (program, script, desktop entry)
};

/// Opens a link that points outside the program (a bookmark, a shape's link
/// to the web or to a file) by the rules above: a web page at once, a local
/// file that cannot run after confirmFile(); anything else is refused (and
/// logged) without calling the open function. `parent` is the widget the
/// question is asked over.
Outcome openOutside(const QString &link, QWidget *parent);

} // namespace LinkOpener
