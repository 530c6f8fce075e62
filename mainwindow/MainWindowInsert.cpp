// The lesson window's content commands: files and online items from the file
// browser, the RSS reader, the podcasts and phones, pictures taken on the
// desktop, a live camera, a map, a ward schedule, a task board, a sports
// field with its players and the team rosters.

#include "mainwindow/MainWindow.h"

#include "app/Settings.h"
#include "canvas/Canvas.h"
#include "document/AddShapeCommand.h"
#include "document/Command.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ShapeFactory.h"
#include "files/FileBrowser.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "mainwindow/LessonGrid.h"
#include "mainwindow/LessonWindowServices.h"
#include "medical/MedicalSchedule.h"
#include "shapes/media/Camera2.h"
#include "shapes/media/Image.h"
#include "shapes/structured/Grid.h"
#include "shapes/structured/Map.h"
#include "shapes/structured/TaskBoard.h"
#include "sports/GameSettingsConfig.h"
#include "sports/GroupSelectDialog.h"
#include "sports/SportTeamRoster.h"
#include "sports/SportsField.h"

#include <QDebug>

namespace {

// Cameras and maps start with this frame: centre 400, 400 and size 400 x 300, so x runs from 200
// to 600 and y from 250 to 550.
constexpr QPointF kFixedFrameCentre(400, 400);
constexpr QSizeF kFixedFrameSize(400, 300);
constexpr int kRosterWidth = 270;

// One chooser for all lesson windows, built on first use and empty until setGroupChooser fills it.
MainWindow::GroupChooser &groupChooser()
{
    static MainWindow::GroupChooser chooser;
    return chooser;
}

// Returns false when the user cancels the dialog, and then leaves `group` untouched. A chooser
// that has been set replaces the dialog entirely and answers with its own result.
bool chooseGroup(QString *group)
{
    if (groupChooser())
        return groupChooser()(group);
    GroupSelectDialog dialog(nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *group = dialog.selectedGroup();
    return true;
}

/// The first sports field of the page, or null.
std::shared_ptr<SportsField> sportsFieldOf(const PagePtr &page)
{
    if (!page)
        return nullptr;
    // Page order decides when there are several fields.
    for (const ShapePtr &shape : page->shapes()) {
        if (auto field = std::dynamic_pointer_cast<SportsField>(shape))
            return field;
    }
    return nullptr;
}

/// Centre and size, then added (undoable) and repainted.
void addInFixedFrame(Canvas *canvas, const std::shared_ptr<FramedShape> &shape)
{
    shape->setCenter(kFixedFrameCentre);
    shape->setSize(kFixedFrameSize);
    canvas->addShape(shape);
    canvas->updateShape(shape);
}

/// The shape over `rect`, its item made first, then added (undoable).
void addInRectangle(Canvas *canvas, const ShapePtr &shape, const QRect &rect)
{
    shape->quickItem();
    shape->setBoundingRect(QRectF(rect));
    canvas->attachQuickItem(shape.get());
    shape->update(true);
    canvas->addShape(shape);
    canvas->updateShape(shape);
}

} // namespace

void centerOnWindow(QWidget *window, QWidget *widget)
{
    // The window's rect starts at 0, 0, so the result is in the window's own coordinates. A 600 x
    // 400 widget in a 1280 x 800 window goes to 639 - 300 = 339 and 399 - 200 = 199. The widget
    // needs its final size before the call.
    const QPoint centre = window->rect().center();
    widget->move(centre.x() - widget->width() / 2, centre.y() - widget->height() / 2);
}

FileBrowser *MainWindow::insertFileBrowser() const
{
    return m_insertFileBrowser;
}

void MainWindow::setGroupChooser(GroupChooser chooser)
{
    // Takes effect in every lesson window; an empty chooser brings the dialog back.
    groupChooser() = std::move(chooser);
}

void MainWindow::insertShape(ShapePtr shape)
{
    // A null shape is ignored here, as is a window without a canvas, so callers need not check for
    // the canvas themselves.
    if (m_canvas && shape)
        m_canvas->insertShapeAtNextPosition(shape);
}

void MainWindow::insertFile()
{
    if (!m_canvas)
        return;
    m_canvas->resetInsertPosition();
    // The browser is kept and shown again instead of being built anew, so its signals are
    // connected once only. The flags are read before setParent, which can strip the window type,
    // and are then put back. showNormal follows because setting flags hides the window.
    if (FileBrowser *browser = m_insertFileBrowser) {
        const Qt::WindowFlags flags = browser->windowFlags();
        browser->setParent(this);
        browser->setWindowFlags(fullScreen() ? flags | Qt::WindowStaysOnTopHint : flags);
        browser->showNormal();
        return;
    }
    auto *browser = new FileBrowser(this);
    m_insertFileBrowser = browser;
    connect(browser, &FileBrowser::addFile, this, &MainWindow::addFileToWorkspace);
    connect(browser, &FileBrowser::addOnlineMedia, this, &MainWindow::addOnlineMediaToWorkspace);
    centerOnWindow(this, browser);
    browser->show();
}

void MainWindow::addFileToWorkspace(const QString &path)
{
    // The current tool is cancelled even if no shape comes of the file.
    cancelTool();
    if (!m_shapeFactory)
        return;
    if (ShapePtr shape = m_shapeFactory->createShapeFromFile(path))
        insertShape(shape);
    else
        qInfo() << "no shape for" << path;
}

void MainWindow::addOnlineMediaToWorkspace(MediaDataPtr media)
{
    cancelTool();
    if (!m_shapeFactory)
        return;
    // A null shape means the media has no shape; the page then stays as it is.
    if (ShapePtr shape = m_shapeFactory->createShapeFromMedia(media, this))
        insertShape(shape);
}

void MainWindow::addImageToWorkspace(QPixmap image)
{
    if (!m_canvas || image.isNull())
        return;
    insertShape(std::make_shared<Image>(image, static_cast<QObject *>(m_canvas.data())));
}

void MainWindow::insertCamera()
{
    doInsertCamera();
}

void MainWindow::doInsertCamera()
{
    if (!m_canvas)
        return;
    // Without a camera the user gets a message and nothing is added to the page.
    if (!Camera2::isCameraAvailable()) {
        LessonWindowServices::instance().showMessage(tr("No camera"), tr("No camera detected."), this);
        return;
    }
    qInfo("camera permission granted");
    addInFixedFrame(m_canvas, std::make_shared<Camera2>(m_canvas.data()));
    m_canvas->deselectAll();
}

void MainWindow::insertMap()
{
    if (!m_canvas)
        return;
    addInFixedFrame(m_canvas, std::make_shared<Map>(m_canvas.data()));
    m_canvas->deselectAll();
}

void MainWindow::insertGrid()
{
    if (!m_canvas)
        return;
    auto *schedule = new MedicalSchedule;
    auto grid = makeLessonGrid(schedule, m_canvas.data());
    // The table owns its model.
    schedule->setParent(grid.get());
    // A margin of 50 on each side: a canvas of 1280 x 800 gives a table of 1180 x 700 at 50, 50.
    addInRectangle(m_canvas, grid, m_canvas->rect().adjusted(50, 50, -50, -50));
}

void MainWindow::insertProject()
{
    if (!m_canvas)
        return;
    auto board = std::make_shared<TaskBoard>(m_canvas.data());
    // Measured from the area the command bar leaves free, then cut to two thirds of the width with
    // the left edge kept. An inset width of 1180 becomes 2360 / 3 = 786 in whole numbers.
    QRect area = freeCanvasArea().adjusted(50, 50, -50, -50);
    area.setWidth(area.width() * 2 / 3);
    addInRectangle(m_canvas, board, area);
}

void MainWindow::insertSportsField()
{
    if (!m_canvas || !m_canvas->page())
        return;
    const PagePtr page = m_canvas->page();
    // A page that already has a field gets no second one from this command; the settings of the
    // existing field open instead.
    if (auto existing = sportsFieldOf(page)) {
        existing->showSettings(false);
        return;
    }
    auto field = std::make_shared<SportsField>(*defaultGameSettings(), m_canvas.data());
    // The field fills the view as a picture does: its button strip stays on
    // the board above it, and the command bar covers none of it.
    fillViewport(field.get());
    // The field is not on the page yet, so leaving here discards it and there is nothing to undo.
    if (!field->showSettings(true))
        return;

    // Field and players form one history entry, so a single undo takes them all away. The field is
    // appended first, before its players.
    auto group = std::make_shared<Command>();
    group->append(std::make_shared<AddShapeCommand>(field, page));
    for (const ShapePtr &shape : field->createPlayers(false))
        group->append(std::make_shared<AddShapeCommand>(shape, page));
    m_canvas->executeCommand(group);

    if (field->showTeamRosters()) {
        // The rosters join the field's history entry: each add runs now and
        // becomes a child of the recorded group.
        const QList<QPair<double, bool>> sides{{50, false}, {-50, true}};
        // A negative x counts from the right edge (see createTeamRoster), so the home roster
        // stands 50 from the left and the guest roster 50 from the right.
        for (const auto &side : sides) {
            const QString name = side.second ? field->guestTeamName() : field->homeTeamName();
            ShapePtr roster = createTeamRoster(side.first, name, side.second);
            auto add = std::make_shared<AddShapeCommand>(roster, page);
            add->redo();
            group->append(add);
        }
    }
    field->setPinned(true);
}

void MainWindow::fitSportsFieldsToView()
{
    Document *lesson = document();
    if (!lesson || !m_canvas)
        return;
    // Goes through all pages, not just the current one. A field whose control strip already lies
    // wholly inside the view is left alone; the others are refitted, with fillViewport passed in
    // as the step that sizes the field.
    const QRectF view = viewportArea();
    for (const PagePtr &page : lesson->pages()) {
        for (const ShapePtr &shape : page->shapes()) {
            auto field = std::dynamic_pointer_cast<SportsField>(shape);
            if (field && !view.contains(field->controlStripRect()))
                field->fitKeepingPlaces([this](SportsField *fitted) { fillViewport(fitted); });
        }
    }
}

void MainWindow::insertTeamRoster()
{
    if (!m_canvas || !m_canvas->page())
        return;
    // First looks over the page for teams to use: the names on its sports fields that are also
    // groups in the group list. Rosters already present are counted, because they change both
    // whose roster is added and on which side it plays.
    QStringList names;
    int rosters = 0;
    const GroupList &groups = groupList();
    for (const ShapePtr &shape : m_canvas->page()->shapes()) {
        if (auto grid = std::dynamic_pointer_cast<Grid>(shape)) {
            // A roster is an ordinary grid on the page; only its table model tells it apart.
            if (qobject_cast<SportTeamRoster *>(grid->tableModel()))
                ++rosters;
        } else if (auto field = std::dynamic_pointer_cast<SportsField>(shape)) {
            for (const QString &name : {field->homeTeamName(), field->guestTeamName()}) {
                if (groups.indexOfGroup(name) >= 0)
                    names << name;
            }
        }
    }
    // With a roster on the page the field's names are dropped, so the user is asked for the group
    // instead.
    if (rosters > 0)
        names.clear();
    if (names.isEmpty()) {
        QString chosen;
        if (!chooseGroup(&chosen))
            return;
        names << chosen;
    }
    double x = 40;
    for (int i = 0; i < names.size(); ++i) {
        // The first roster on a page is the home side and later ones are guests. With two names
        // and no earlier roster, the first stands at 40 and, at 270 wide, ends at 310; the second
        // is a guest at 350.
        const bool guest = i > 0 || rosters > 0;
        x = insertTeamRosterAt(x, names.at(i), guest) + 40;
    }
}

ShapePtr MainWindow::createTeamRoster(double x, const QString &teamName, bool guest)
{
    // Builds and places a roster but does not add it to the page; that is left to the caller, so
    // insertSportsField can put it in its own history entry. A team that is not in the group list
    // gets a roster made from the guest flag alone.
    const GroupList &groups = groupList();
    const int index = groups.indexOfGroup(teamName);
    auto *roster = index >= 0 ? new SportTeamRoster(groups.members(index), guest)
                              : new SportTeamRoster(guest);
    auto grid = makeLessonGrid(roster, m_canvas.data());
    roster->setParent(grid.get());
    grid->setTitle(teamName);
    grid->quickItem();

    const QRect area = freeCanvasArea();
    // Leaves 50 free above and below within the area beside the command bar.
    const double height = area.height() - 100;
    // On a canvas 1920 wide, -50 becomes -50 + 1920 - 270 = 1600, and the roster ends at 1870, 50
    // short of the right edge.
    if (x < 0)
        x = x + m_canvas->width() - kRosterWidth;
    grid->setBoundingRect(QRectF(x, area.top() + 50, kRosterWidth, height));
    m_canvas->attachQuickItem(grid.get());
    grid->update(true);
    grid->updateSubstitutes(false, nullptr);
    return grid;
}

double MainWindow::insertTeamRosterAt(double x, const QString &teamName, bool guest)
{
    // Unlike the rosters made with a field, this one is added through the canvas as a step of its
    // own. The right edge is returned so that the caller can place the next roster beside it.
    ShapePtr roster = createTeamRoster(x, teamName, guest);
    m_canvas->addShape(roster);
    m_canvas->updateShape(roster);
    return roster->boundingRect().right();
}
