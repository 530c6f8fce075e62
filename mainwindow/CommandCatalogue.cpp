// The command catalogue: the categories of the lesson window's command bar,
// the sub-buttons behind them and the window operation each one runs.

#include "mainwindow/MainWindow.h"

#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"

namespace {
// Maps a command name to its icon resource: "draw_pen" gives ":/icons/svg/draw_pen.svg". Renaming
// a command therefore also changes which icon it loads.
QString iconFor(const QString &id)
{
    return QStringLiteral(":/icons/svg/%1.svg").arg(id);
}
} // namespace

// The wiring shared by the sub-buttons made here. A button's activated signal is relayed through
// the window's buttonActivated signal to every button set up this way, the sender included, so
// they learn of each other without keeping a list.
CommandBarButton *MainWindow::setUpButton(CommandBarButton *button)
{
    button->setButtonSize(m_buttonSize);
    button->setIcon(iconFor(button->name()));
    connect(button, &CommandBarButton::activated, this, &MainWindow::buttonActivated);
    connect(this, &MainWindow::buttonActivated, button, &CommandBarButton::otherButtonActivated);
    // The bar is checked on each activation, since the button can outlive it or be used without
    // one.
    connect(button, &CommandBarButton::activated, this, [this] {
        if (m_commandBar)
            m_commandBar->update();
    });
    connect(button, &CommandBarButton::releasingTouch, this, &MainWindow::buttonReleasing);
    return button;
}

CommandBarButton *MainWindow::makeButton(const QString &name, void (MainWindow::*operation)())
{
    // The window is only the first parent; a popup that lays the button out becomes its parent.
    auto *button = new CommandBarButton(name, this);
    setUpButton(button);
    connect(button, &CommandBarButton::clicked, this, operation);
    return button;
}

// Adds a predicate to a plain button. It is kept as a function, so the button's active state can
// follow what is open or running at the time instead of a value fixed at creation.
CommandBarButton *MainWindow::makeButton(const QString &name, void (MainWindow::*operation)(),
                                         std::function<bool()> activePredicate)
{
    CommandBarButton *button = makeButton(name, operation);
    button->setActivePredicate(std::move(activePredicate));
    return button;
}

// For tools that stay on. It connects toggled instead of clicked, and the operation receives the
// string that signal carries.
CommandBarButton *MainWindow::makeToggleButton(const QString &name, void (MainWindow::*operation)(const QString &))
{
    auto *button = new CommandBarButton(name, this);
    button->setCheckable(true);
    setUpButton(button);
    connect(button, &CommandBarButton::toggled, this, operation);
    return button;
}

// Decides by name whether letting go of a button ends the current tool. "draw_pen" returns early
// and leaves the tool running, while "page_next" and "tool_calc" reach cancelTool(). A new tool
// button needs a name with one of these prefixes, or its own release cancels it.
void MainWindow::buttonReleasing(const QString &commandId)
{
    // "tool_task" covers "tool_taskboard" too.
    for (const char *prefix : {"draw_", "shapes_", "text_", "tool_task"}) {
        if (commandId.startsWith(QLatin1String(prefix)))
            return;
    }
    cancelTool();
}

void MainWindow::buildCatalogue(const Edition &features)
{
    // Keeps the address, not a copy: the edition must outlive the popups, whose buttons are made
    // later. It must also be set before addContentCategories() below, which dereferences it.
    m_catalogueFeatures = &features;
    // A factory defers making the sub-buttons until it is called, so it captures only the window.
    m_commandBar->homeButton()->setButtonsFactory([this] {
        const QList<CommandBarButton *> buttons{makeButton(QStringLiteral("home_save_direct"), &MainWindow::homeSaveDirect),
                                                makeButton(QStringLiteral("home_save"), &MainWindow::homeSaveAs),
                                                makeButton(QStringLiteral("home_close"), &MainWindow::homeClose),
                                                makeButton(QStringLiteral("home_minimize"), &MainWindow::homeMinimize)};
        // A save is done with the menu: it goes before the save runs (and
        // its file browser opens), not left open over the lesson.
        for (CommandBarButton *save : buttons.mid(0, 2)) {
            // Removes only the clicked connections to this window that makeButton made; the shared
            // wiring stays. Qt runs slots in the order they were connected, so hiding the popup
            // must be connected before the save operations are added again below.
            disconnect(save, &CommandBarButton::clicked, this, nullptr);
            connect(save, &CommandBarButton::clicked, this, [this] {
                if (m_commandBar)
                    m_commandBar->homeButton()->hidePopup();
            });
        }
        connect(buttons.at(0), &CommandBarButton::clicked, this, &MainWindow::homeSaveDirect);
        connect(buttons.at(1), &CommandBarButton::clicked, this, &MainWindow::homeSaveAs);
        return buttons;
    });
    m_commandBar->undoButton()->setOpacity(0.1);
    m_commandBar->redoButton()->setOpacity(0.1);

    // The category has no icon of its own name here and borrows the pencil's.
    CommandBarButton *draw = m_commandBar->addButton(QStringLiteral("draw"), iconFor(QStringLiteral("draw_pencil")));
    draw->setPopupOnTap(false);
    draw->setButtonsFactory([this] {
        // Toggle buttons, because a drawing tool stays on after the tap. Their common "draw_"
        // prefix is what buttonReleasing() relies on to keep the tool.
        return QList<CommandBarButton *>{
            makeToggleButton(QStringLiteral("draw_pencil"), &MainWindow::toggleSolidLinesTool),
            makeToggleButton(QStringLiteral("draw_pen"), &MainWindow::toggleCalligraphicLinesTool),
            makeToggleButton(QStringLiteral("draw_marker"), &MainWindow::toggleFreeFormTool),
            makeToggleButton(QStringLiteral("draw_eraser"), &MainWindow::toggleEraserTool)};
    });

    CommandBarButton *shapes = m_commandBar->addButton(QStringLiteral("shapes"), iconFor(QStringLiteral("shapes")));
    shapes->setPopupOnTap(false);
    shapes->setButtonsFactory([this] {
        // The null entries start new rows in the popup: four shapes, four, then three.
        return QList<CommandBarButton *>{
            makeToggleButton(QStringLiteral("shapes_rect"), &MainWindow::toggleSquaresTool),
            makeToggleButton(QStringLiteral("shapes_triangle"), &MainWindow::toggleTrianglesTool),
            makeToggleButton(QStringLiteral("shapes_circle"), &MainWindow::toggleCirclesTool),
            makeToggleButton(QStringLiteral("shapes_hex"), &MainWindow::toggleHexagonsTool),
            nullptr,
            makeToggleButton(QStringLiteral("shapes_right_tri"), &MainWindow::toggleRightTrianglesTool),
            makeToggleButton(QStringLiteral("shapes_left_tri"), &MainWindow::toggleLeftTrianglesTool),
            makeToggleButton(QStringLiteral("shapes_line"), &MainWindow::toggleLinesTool),
            makeToggleButton(QStringLiteral("shapes_arrow"), &MainWindow::toggleArrowsTool),
            nullptr,
            makeToggleButton(QStringLiteral("shapes_left_callout"), &MainWindow::toggleLeftCalloutTool),
            makeToggleButton(QStringLiteral("shapes_right_callout"), &MainWindow::toggleRightCalloutTool),
            makeToggleButton(QStringLiteral("shapes_star"), &MainWindow::toggleStarsTool)};
    });

    // Placed between shapes and text, as the calls here set the order in which categories are
    // added.
    addStyleCategory();

    CommandBarButton *text = m_commandBar->addButton(QStringLiteral("text"), iconFor(QStringLiteral("text_box")));
    text->setPopupOnTap(false);
    text->setButtonsFactory([this] {
        // Both names start with "text_", so releasing either one leaves its tool active.
        return QList<CommandBarButton *>{makeToggleButton(QStringLiteral("text_box"), &MainWindow::toggleTextTool),
                                         makeToggleButton(QStringLiteral("text_title"), &MainWindow::toggleTitleTextTool)};
    });

    CommandBarButton *page = m_commandBar->addButton(QStringLiteral("page"), iconFor(QStringLiteral("page")));
    page->setButtonsFactory([this] {
        // One-shot operations in rows of four and three. No prefix in buttonReleasing() matches
        // "page_", so using one of them also ends the current tool.
        return QList<CommandBarButton *>{makeButton(QStringLiteral("page_add"), &MainWindow::addPage),
                                         makeButton(QStringLiteral("page_remove"), &MainWindow::removePage),
                                         makeButton(QStringLiteral("page_prev"), &MainWindow::previousPage),
                                         makeButton(QStringLiteral("page_next"), &MainWindow::nextPage),
                                         nullptr,
                                         makeButton(QStringLiteral("page_copy"), &MainWindow::clonePage),
                                         makeButton(QStringLiteral("page_pdf"), &MainWindow::pageToPdf),
                                         makeButton(QStringLiteral("page_print"), &MainWindow::printPage)};
    });

    addContentCategories();
}
