// The lesson window's tools for structured shapes, and the layout commands:
// arranging a page's shapes, their stacking order and the canvas locks.

#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "document/Document.h"
#include "document/GestureCommand.h"
#include "document/Page.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "mainwindow/LessonGrid.h"
#include "medical/MedicalSchedule.h"
#include "shapes/ink/Text.h"
#include "shapes/structured/Grid.h"
#include "shapes/structured/Group.h"
#include "shapes/structured/QuizCard.h"
#include "shapes/structured/ScoreBoard.h"
#include "shapes/structured/Tag.h"
#include "shapes/structured/Task.h"
#include "shapes/structured/TaskBoard.h"

#include <QPointer>

#include <list>

#include <memory>

namespace {

// Returns a function that makes a new T on each call, so choosing a tool creates no shape by
// itself. The lambda keeps the plain canvas pointer it was given, so it may only be called while
// that canvas exists.
template <typename T>
std::function<ShapePtr()> factoryOf(Canvas *canvas)
{
    return [canvas] { return ShapePtr(std::make_shared<T>(canvas)); };
}

// Extra width of the calculator's text box over its text, so that the last
// letter never wraps.
constexpr double kCalcTextSlack = 15;
// Where the calculator's text lands on the canvas (its top-left corner).
constexpr double kCalcTextOffset = 40;

} // namespace

// These one-line toggles differ only in the tool number and the shape type of the factory they
// hand to toggleTool.
void MainWindow::toggleTaskTool(const QString &id) { toggleTool(25, 0, id, factoryOf<Task>(m_canvas)); }
void MainWindow::toggleTaskBoardTool(const QString &id) { toggleTool(26, 0, id, factoryOf<TaskBoard>(m_canvas)); }
void MainWindow::toggleTagTool(const QString &id) { toggleTool(18, 0, id, factoryOf<Tag>(m_canvas)); }
void MainWindow::toggleQuizTool(const QString &id) { toggleTool(19, 0, id, factoryOf<QuizCard>(m_canvas)); }
void MainWindow::toggleGroupTool(const QString &id) { toggleTool(20, 0, id, factoryOf<Group>(m_canvas)); }
void MainWindow::toggleScoreBoardTool(const QString &id) { toggleTool(21, 0, id, factoryOf<ScoreBoard>(m_canvas)); }

void MainWindow::toggleGridTool(const QString &id)
{
    // Copied to a local so that the lambda captures the canvas pointer itself and not the window.
    Canvas *canvas = m_canvas;
    toggleTool(27, 0, id, [canvas] {
        // The table is built from the schedule, so the schedule has to exist first and stays
        // without a parent until the table is there to adopt it.
        auto *schedule = new MedicalSchedule;
        auto grid = makeLessonGrid(schedule, canvas);
        // The table owns its model, so a table that is dropped takes it along.
        schedule->setParent(grid.get());
        return ShapePtr(grid);
    });
}

// Starts an undo step over every shape on the current page. It has to run before the shapes move,
// and finish() closes the step once they have. Without a canvas or page the step comes back empty,
// not null.
std::shared_ptr<GestureCommand> MainWindow::captureArrangement()
{
    auto command = std::make_shared<GestureCommand>(m_canvas.data());
    if (m_canvas && m_canvas->page()) {
        for (const ShapePtr &shape : m_canvas->page()->shapes())
            command->addShape(shape);
    }
    return command;
}

// Shared path of the three layout commands: the caller picks the Page method, and this wraps it in
// one undo step that reaches the document only when the page reports completion.
void MainWindow::arrange(void (Page::*arrangement)(QRect, std::function<void()>))
{
    if (!m_canvas || !m_canvas->page())
        return;
    // The window holds the step while the page animates: the page's
    // animation keeps the completion function, and a step held there would
    // keep the page (and through it the shapes) alive past the window.
    m_pendingArrangements.push_back(captureArrangement());
    // The list holds the lasting strong reference, so the callback can tell through the weak one
    // whether the step still exists. The step is listed before the arrangement starts, so the
    // callback finds it even if it runs at once.
    const std::weak_ptr<GestureCommand> pending = m_pendingArrangements.back();
    QPointer<MainWindow> window(this);
    const auto onDone = [pending, window] {
        // This strong reference must be taken before the removal below, which drops the list's own
        // and could otherwise destroy the step before it is finished and pushed.
        const std::shared_ptr<GestureCommand> command = pending.lock();
        if (!window || !command)
            return;
        // Compares by pointer, so other arrangements still waiting keep their entries.
        window->m_pendingArrangements.remove(command);
        Document *lesson = window->document();
        // With no document left to store it, the step is simply dropped; the shapes stay where
        // they were moved.
        if (!lesson)
            return;
        command->finish();
        // The shapes have already moved: stored, not run again.
        lesson->push(command);
    };
    (m_canvas->page().get()->*arrangement)(freeCanvasArea(), onDone);
    m_canvas->repaintAll();
}

void MainWindow::arrangeGrid() { arrange(&Page::arrangeGrid); }
void MainWindow::arrangeLine() { arrange(&Page::arrangeLine); }
void MainWindow::scatterShapes() { arrange(&Page::scatter); }

// The four stacking commands pass the current selection to the page, which does the reordering,
// and then repaint the canvas.
void MainWindow::sendToBack()
{
    if (!m_canvas || !m_canvas->page())
        return;
    m_canvas->page()->sendToBack(m_canvas->selectedShapes());
    m_canvas->repaintAll();
}

void MainWindow::sendToFront()
{
    if (!m_canvas || !m_canvas->page())
        return;
    m_canvas->page()->bringToFront(m_canvas->selectedShapes());
    m_canvas->repaintAll();
}

void MainWindow::moveDown()
{
    if (!m_canvas || !m_canvas->page())
        return;
    m_canvas->page()->moveDown(m_canvas->selectedShapes());
    m_canvas->repaintAll();
}

void MainWindow::moveUp()
{
    if (!m_canvas || !m_canvas->page())
        return;
    m_canvas->page()->moveUp(m_canvas->selectedShapes());
    m_canvas->repaintAll();
}

void MainWindow::rotationLock()
{
    if (!m_canvas)
        return;
    m_canvas->toggleRotationLock();
    // The signal carries the state read back from the canvas after the toggle, so the listening
    // button shows what is really in force.
    emit rotationLockToggled(m_canvas->isRotationLocked());
}

void MainWindow::scaleLock()
{
    if (!m_canvas)
        return;
    m_canvas->toggleScaleLock();
    emit scaleLockToggled(m_canvas->isScaleLocked());
}

void MainWindow::addLayoutCategory()
{
    CommandBarButton *layout =
        m_commandBar->addButton(QStringLiteral("layout"), QStringLiteral(":/icons/svg/layout.svg"));
    // The sub-buttons are made when the bar calls this function. The two lock buttons are built
    // first because each must also be connected to its signal.
    layout->setButtonsFactory([this] {
        CommandBarButton *rotation = makeButton(QStringLiteral("layout_rotation_lock"), &MainWindow::rotationLock);
        connect(this, &MainWindow::rotationLockToggled, rotation, &CommandBarButton::setChecked);
        CommandBarButton *scale = makeButton(QStringLiteral("layout_scale_lock"), &MainWindow::scaleLock);
        connect(this, &MainWindow::scaleLockToggled, scale, &CommandBarButton::setChecked);
        return QList<CommandBarButton *>{makeButton(QStringLiteral("layout_grid"), &MainWindow::arrangeGrid),
                                         makeButton(QStringLiteral("layout_line"), &MainWindow::arrangeLine),
                                         makeButton(QStringLiteral("layout_scatter"), &MainWindow::scatterShapes),
                                         rotation, scale};
    });
}

// Covers every page of the lesson, not just the one on the canvas.
void MainWindow::resetActivity()
{
    Document *lesson = m_canvas ? m_canvas->document() : nullptr;
    if (!lesson)
        return;
    for (const PagePtr &page : lesson->pages())
        page->resetActivity();
}

// Zeroes count first, so a missing canvas or document yields 0 and an old value never leaks into
// the total. Example: two quiz cards, one of them with isCorrectAnswer() true, three tags and a
// group whose questionCount() is 2 give 1 + 3 + 2 = 6.
void MainWindow::countQuestions(int &count)
{
    count = 0;
    Document *lesson = m_canvas ? m_canvas->document() : nullptr;
    if (!lesson)
        return;
    for (const PagePtr &page : lesson->pages()) {
        for (const ShapePtr &shape : page->shapes()) {
            if (auto *card = qobject_cast<QuizCard *>(shape.get()))
                count += card->isCorrectAnswer() ? 1 : 0;
            else if (qobject_cast<Tag *>(shape.get()))
                ++count;
            else if (auto *group = qobject_cast<Group *>(shape.get()))
                count += group->questionCount(); // its accepted shapes still on the page
        }
    }
}

void MainWindow::addCalcText(const QString &expression)
{
    if (!m_canvas || !m_canvas->page())
        return;
    auto text = std::make_shared<Text>(m_canvas.data());
    // The expression is taken as HTML, so characters such as < and & act as markup unless the
    // caller has escaped them.
    text->setHtml(expression);
    m_canvas->addShape(text);
    text->fitToContent();
    text->setAutoSize(true);
    // One pointer point at the corner lets the box fit its font to its frame.
    text->addPoint(text->boundingRect().bottomRight(), 0);
    // Measured only now, because the fitting steps above settle the size of the box.
    QSizeF size = text->boundingRect().size();
    size.rwidth() += kCalcTextSlack;
    text->setFrameSize(size);
    // The frame is placed by its centre, so half its size is added to the offset. A fitted box of
    // 100 by 30 becomes 115 by 30 with the slack; its centre goes to (97.5, 55), which puts the
    // top-left corner at (40, 40).
    text->setCenter(QPointF(size.width() / 2 + kCalcTextOffset, size.height() / 2 + kCalcTextOffset));
    text->scaleWidthBy(1.0, 0, 0);
    text->update(true);
    m_canvas->selectShape(text, true);
    m_canvas->updateShape(text);
}
