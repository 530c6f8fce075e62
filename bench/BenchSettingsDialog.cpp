// Opening the settings dialog and the cloud account dialog, as a held finger
// on the start screen does: from the constructor to the first painted frame.
//
// Targets (release build, under Xvfb): the settings dialog with twenty cloud
// accounts <= 150 ms; the cloud account dialog with its hour tumbler shown
// <= 250 ms. The first opening of each (cold: QML engine, style sheets, icons)
// and the median of the later ones are printed.
#include "app/CloudAccount.h"
#include "app/Settings.h"
#include "files/CloudAccountDialog.h"
#include "startscreen/ConfigDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 10;

class PaintWatcher : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Spins the event loop until `done` holds; the paint handlers have run when
// processEvents returns.
void waitFor(const std::function<bool()> &done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double settingsDialogMs()
{
    QElapsedTimer timer;
    timer.start();
    ConfigDialog dialog;
    PaintWatcher watcher;
    dialog.installEventFilter(&watcher);
    dialog.show();
    waitFor([&watcher] { return watcher.painted; });
    const double ms = timer.nsecsElapsed() / 1e6;
    dialog.removeEventFilter(&watcher);
    return ms;
}

double accountDialogMs()
{
    QElapsedTimer timer;
    timer.start();
    CloudAccountDialog dialog;
    dialog.setDriveName(QStringLiteral("School drive"));
    dialog.setInactiveHoursLogOut(5);
    PaintWatcher watcher;
    dialog.installEventFilter(&watcher);
    auto *tumbler = dialog.findChild<QQuickWidget *>(QStringLiteral("hoursTumbler"));
    bool rendered = false;
    QObject::connect(tumbler->quickWindow(), &QQuickWindow::afterRendering, &dialog,
                     [&rendered] { rendered = true; }, Qt::DirectConnection);
    dialog.show();
    waitFor([&] { return watcher.painted && rendered; });
    const double ms = timer.nsecsElapsed() / 1e6;
    dialog.removeEventFilter(&watcher);
    return ms;
}

void report(QTextStream &out, const char *name, std::vector<double> runs, double target)
{
    const double first = runs.front();
    std::vector<double> later(runs.begin() + 1, runs.end());
    std::sort(later.begin(), later.end());
    const double median = later.at(later.size() / 2);
    out << name << ": first " << QString::number(first, 'f', 1) << " ms, median of " << later.size()
        << " later " << QString::number(median, 'f', 1) << " ms (target <= " << target << " ms) "
        << (first <= target && median <= target ? "OK" : "MISSED") << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    restoreDefaultSettings();
    for (int i = 0; i < 20; ++i) {
        auto account = makeSharedCloudAccount();
        account->setDriveName(QStringLiteral("Class drive %1").arg(i + 1));
        account->setDriveType(i % 2 ? CloudAccount::OneDriveType : CloudAccount::GoogleDriveType);
        account->setInactiveHoursLogOut(i % 3);
        account->setAutoLogOut(i % 2 == 0);
        cloudAccounts().append(account);
    }

    std::vector<double> settings;
    std::vector<double> accounts;
    for (int i = 0; i < kRuns; ++i)
        settings.push_back(settingsDialogMs());
    for (int i = 0; i < kRuns; ++i)
        accounts.push_back(accountDialogMs());
    report(out, "settings dialog, 20 accounts", settings, 150);
    report(out, "cloud account dialog with tumbler", accounts, 250);
    return 0;
}
