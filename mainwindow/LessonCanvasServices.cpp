/*
 * Answers a canvas's requests for menus, popups and dialogs by passing each to the class that
 * builds it. The widgets are returned to the caller, not shown here. The one thing kept between
 * calls is the installed lock screen maker.
 */
#include "mainwindow/LessonCanvasServices.h"

#include "canvas/Canvas.h"
#include "document/ShapeHooks.h"
#include "mainwindow/CanvasMenus.h"
#include "mainwindow/CanvasShapeActions.h"
#include "mainwindow/CommandBarPopup.h"
#include "mainwindow/LessonDialogServices.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StylePopup.h"
#include "shapes/ink/TextEditEx.h"

#include <QTextEdit>

LessonCanvasServices &LessonCanvasServices::instance()
{
    static LessonCanvasServices services;
    return services;
}

QWidget *LessonCanvasServices::contextMenu(Canvas *canvas, ShapePtr shape, QPoint point)
{
    // A null shape means the hold was on the canvas itself, which has its own menu.
    return shape ? CanvasMenus::createShapeMenu(canvas, std::move(shape), point) : CanvasMenus::createCanvasMenu(canvas);
}

DialogServices &LessonCanvasServices::dialogs()
{
    return LessonDialogServices::instance();
}

QWidget *LessonCanvasServices::textMenu(QWidget *editor, QWidget *parent)
{
    // An editor that is not a QTextEdit gets no menu, and the caller receives null.
    auto *edit = qobject_cast<QTextEdit *>(editor);
    return edit ? TextEditEx::createContextMenu(edit, parent) : nullptr;
}

QWidget *LessonCanvasServices::cropPopup(Canvas *canvas, const QList<PopupButton> &buttons, QWidget *parent,
                                         std::function<void()> closed)
{
    QList<CommandBarButton *> made;
    for (const PopupButton &button : buttons) {
        // A name for which no button is made is skipped, so the popup can hold fewer buttons than
        // were asked for.
        if (CommandBarButton *b = ShapeHooks::makeContextButton(button.name, canvas, button.clicked))
            made << b;
    }
    auto *popup = new CommandBarPopup(made, parent);
    // The callback may be empty, and calling an empty std::function throws, hence the check when
    // the popup closes.
    QObject::connect(popup, &CommandBarPopup::closed, popup, [closed] {
        if (closed)
            closed();
    });
    return popup;
}

void LessonCanvasServices::logUnloadedVideo(const ShapePtr &shape)
{
    CanvasShapeActions::logIfUnloadedVideo(shape);
}

QWidget *LessonCanvasServices::stylePopup(Canvas *canvas)
{
    auto *popup = new StylePopup;
    popup->connectToCanvas(canvas);
    return popup;
}

QRect LessonCanvasServices::popupArea(const Canvas *canvas)
{
    if (!canvas)
        return QRect();
    // The cast gives null when the canvas's window is not a lesson window; the whole canvas is
    // then free for popups.
    if (const auto *window = qobject_cast<const MainWindow *>(canvas->mainWindow()))
        return window->uncoveredCanvasArea(canvas);
    return canvas->rect();
}

QDialog *LessonCanvasServices::lockScreen()
{
    return m_lockScreenMaker ? m_lockScreenMaker() : nullptr;
}
