// The command bar's style category and the categories that put content on
// the page or open windows: content, sport, health, project, camera, map,
// web, the tool popup and the collaborate popup.

#include "mainwindow/MainWindow.h"

#include "app/Edition.h"
#include "canvas/Canvas.h"
#include "collaboration/MobileCollaboration.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/StylePopup.h"

namespace {

// Returns a reference to the static pointer, so the setter can assign through the call. The value
// is shared by all windows of the process, and null means no override.
const Edition *&catalogueEditionOverride()
{
    static const Edition *override = nullptr;
    return override;
}

// Same path scheme as the sub-buttons' icons, but from a plain literal, which must be Latin-1.
QString categoryIcon(const char *name)
{
    return QStringLiteral(":/icons/svg/%1.svg").arg(QLatin1String(name));
}

} // namespace

// Stores the pointer without taking ownership: the caller keeps the edition alive while it is set,
// and null removes the override. A bar already built is not changed, since it reads the edition
// remembered by buildCatalogue().
void MainWindow::setCatalogueEdition(const Edition *edition)
{
    catalogueEditionOverride() = edition;
}

const Edition &MainWindow::catalogueEdition()
{
    // Without an override the regular edition is dereferenced, so that one must exist by then.
    return catalogueEditionOverride() ? *catalogueEditionOverride() : *edition;
}

// Null until addStyleCategory() has run, and after it too when there was no canvas or the canvas
// supplied some other widget.
StylePopup *MainWindow::stylePopup() const
{
    return m_stylePopup;
}

void MainWindow::addStyleCategory()
{
    // Added before the checks, so the category appears in the bar even when no style panel can be
    // made for it.
    CommandBarButton *style = m_commandBar->addButton(QStringLiteral("style"), categoryIcon("style"));
    if (!m_canvas)
        return;
    auto *popup = qobject_cast<StylePopup *>(m_canvas->createStylePopup());
    if (!popup)
        return;
    // Parentless (and unshown) until the bar's popup takes it in as its
    // content; a panel that was never shown goes with the window.
    connect(this, &QObject::destroyed, popup, [popup] { delete popup; });
    popup->hideShapeValues(nullptr);
    m_stylePopup = popup;
    style->setPopupWidget(popup);
}

// Must run after m_catalogueFeatures is set, as it is dereferenced at once.
void MainWindow::addContentCategories()
{
    const Edition &features = *m_catalogueFeatures;
    // Adds a category that runs its operation directly, with no popup. These buttons do not pass
    // through setUpButton(), so the release signal is connected here; otherwise an active tool
    // would not be cancelled by them.
    const auto plain = [this](const char *name, const char *icon, void (MainWindow::*operation)()) {
        CommandBarButton *button = m_commandBar->addButton(QLatin1String(name), categoryIcon(icon));
        connect(button, &CommandBarButton::clicked, this, operation);
        connect(button, &CommandBarButton::releasingTouch, this, &MainWindow::buttonReleasing);
    };
    // Name and icon are given separately because they can differ, as here.
    plain("content", "filebrowser_folder", &MainWindow::insertFile);
    // A feature the edition lacks leaves its category out altogether instead of disabling it.
    if (features.hasSport())
        plain("sport", "sport", &MainWindow::insertSportsField);
    if (features.hasHealth())
        plain("health", "tool_medicalboard", &MainWindow::insertGrid);
    if (features.hasProjects())
        plain("project", "tool_taskboard", &MainWindow::insertProject);
    plain("camera", "camera", &MainWindow::insertCamera);
    plain("map", "map", &MainWindow::insertMap);
    plain("web", "web", &MainWindow::showBookmarks);
    addScreenCategory();
    addLayoutCategory();

    CommandBarButton *tool = m_commandBar->addButton(QStringLiteral("tool"), categoryIcon("tool_calc"));
    tool->setButtonsFactory([this] { return makeToolButtons(); });

    CommandBarButton *collaborate =
        m_commandBar->addButton(QStringLiteral("collaborate"), categoryIcon("collaborate"));
    // The predicates query the collaboration state when they are called, so the two switches
    // follow changes made elsewhere. With no null entry the four buttons form one row.
    collaborate->setButtonsFactory([this] {
        return QList<CommandBarButton *>{
            makeButton(QStringLiteral("collaborate_enable"), &MainWindow::toggleCollaborationService,
                       [] { return MobileCollaboration::instance() != nullptr; }),
            makeButton(QStringLiteral("collaborate_connect_screen"), &MainWindow::collaborationConnectScreen),
            makeButton(QStringLiteral("collaborate_control_panel"), &MainWindow::collaborationControlPanel),
            makeButton(QStringLiteral("collaborate_accept_files"), &MainWindow::collaborationAcceptFiles,
                       [] { return MobileCollaboration::acceptsFiles(); })};
    });
}

QList<CommandBarButton *> MainWindow::makeToolButtons()
{
    // The switches of the edition the bar was built with, whenever the
    // popup is first opened.
    const Edition &features = *m_catalogueFeatures;
    // Builds a predicate for one instrument type. The inner lambda copies the type, because the
    // string passed in is gone by the time the button asks whether that instrument is open.
    const auto open = [this](const QString &type) { return [this, type] { return openInstrument(type) != nullptr; }; };
    // Two full rows of five and a third that begins with two. The type strings passed to open()
    // are the instruments' own and differ from the command names, so "clock_digital" looks for
    // "clock".
    QList<CommandBarButton *> buttons{
        makeButton(QStringLiteral("tool_calc"), &MainWindow::showCalculator,
                   [this] { return openCalculator() != nullptr; }),
        makeButton(QStringLiteral("tool_clock"), &MainWindow::showAnalogClock, open(QStringLiteral("analogClock"))),
        makeButton(QStringLiteral("clock_digital"), &MainWindow::showDigitalClock, open(QStringLiteral("clock"))),
        makeButton(QStringLiteral("stopwatch_analog"), &MainWindow::showAnalogStopwatch,
                   open(QStringLiteral("analogStopwatch"))),
        makeButton(QStringLiteral("stopwatch_digital"), &MainWindow::showDigitalStopwatch,
                   open(QStringLiteral("stopwatch"))),
        nullptr,
        makeButton(QStringLiteral("tool_traffic_light"), &MainWindow::showTrafficLight,
                   open(QStringLiteral("trafficLight"))),
        makeButton(QStringLiteral("tool_curtain"), &MainWindow::showCurtain,
                   [this] { return openCurtain() != nullptr; }),
        makeButton(QStringLiteral("tool_spotlight"), &MainWindow::showSpotlight,
                   [this] { return openSpotlight() != nullptr; }),
        makeButton(QStringLiteral("tool_randomizer"), &MainWindow::showRandomizer,
                   [this] { return openRandomizerSetup() != nullptr; }),
        makeButton(QStringLiteral("tool_rss"), &MainWindow::showRss, [this] { return openRssReader() != nullptr; }),
        nullptr,
        makeButton(QStringLiteral("tool_podcasts"), &MainWindow::showPodcasts,
                   [this] { return openPodcastBrowser() != nullptr; }),
        makeButton(QStringLiteral("tool_groups"), &MainWindow::showGroups,
                   [this] { return openGroupListSetup() != nullptr; })};
    // What is appended from here on joins the third row, since no null entry follows; with all
    // three features it holds six buttons.
    if (features.hasHealth())
        buttons << makeButton(QStringLiteral("tool_equipment"), &MainWindow::showEquipment,
                              [this] { return openEquipmentDialog() != nullptr; });
    // No predicate: this one inserts something and has no open state to show.
    if (features.hasSport())
        buttons << makeButton(QStringLiteral("sport_team_roster"), &MainWindow::insertTeamRoster);
    if (features.hasProjects()) {
        // Toggles, unlike the rest of this popup. The "tool_task" prefix covers both names in
        // buttonReleasing(), so releasing them does not cancel the tool they switch on.
        buttons << makeToggleButton(QStringLiteral("tool_task"), &MainWindow::toggleTaskTool)
                << makeToggleButton(QStringLiteral("tool_taskboard"), &MainWindow::toggleTaskBoardTool);
    }
    return buttons;
}
