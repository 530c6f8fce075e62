// The lesson window's drawing tools: what the canvas makes for each stroke.

#include "mainwindow/MainWindow.h"

#include "canvas/Canvas.h"
#include "mainwindow/CommandBar.h"
#include "mainwindow/CommandBarButton.h"
#include "shapes/ink/AutoShape.h"
#include "shapes/ink/Line.h"
#include "shapes/ink/Scribble.h"
#include "shapes/ink/Text.h"

#include <memory>

namespace {

// Ink strokes carry their stroke style (0 solid, 1 calligraphic, 2 marker, 3 pencil).
std::function<ShapePtr()> inkFactory(Canvas *canvas, int strokeStyle)
{
    return [canvas, strokeStyle] {
        auto stroke = std::make_shared<Scribble>(canvas);
        stroke->setLineStyle(strokeStyle);
        return ShapePtr(stroke);
    };
}

} // namespace

void MainWindow::toggleTool(int kind, int strokeStyle, const QString &commandId, std::function<ShapePtr()> factory)
{
    if (!m_canvas)
        return;
    if (kind == m_activeToolKind) {
        m_activeToolKind = 0;
        m_canvas->setToolMode(ToolMode::Select);
        CommandBarButton::clearActiveCommand();
    } else {
        m_activeToolKind = kind;
        m_canvas->setToolMode(ToolMode::Draw);
        m_canvas->setToolFactory(std::move(factory));
        m_canvas->setLineStyle(strokeStyle);
        CommandBarButton::setActiveCommand(commandId);
    }
    if (m_commandBar)
        m_commandBar->update();
}

void MainWindow::toggleAutoShapeTool(int kind, int shapeType, const QString &commandId)
{
    Canvas *canvas = m_canvas;
    toggleTool(kind, 0, commandId, [canvas, shapeType] { return ShapePtr(std::make_shared<AutoShape>(shapeType, canvas)); });
}

void MainWindow::toggleSolidLinesTool(const QString &id) { toggleTool(1, 0, id, inkFactory(m_canvas, 0)); }
void MainWindow::togglePencilTool(const QString &id) { toggleTool(2, 3, id, inkFactory(m_canvas, 3)); }
void MainWindow::toggleCalligraphicLinesTool(const QString &id) { toggleTool(3, 1, id, inkFactory(m_canvas, 1)); }
void MainWindow::toggleMarkerTool(const QString &id) { toggleTool(5, 2, id, inkFactory(m_canvas, 2)); }

void MainWindow::toggleFreeFormTool(const QString &id)
{
    Canvas *canvas = m_canvas;
    toggleTool(4, 0, id, [canvas] {
        auto stroke = std::make_shared<Scribble>(canvas);
        stroke->setLineStyle(0);
        stroke->setLineColor(Qt::yellow);
        stroke->setLineAlpha(100);
        // The canvas keeps a highlighter's own colour and alpha.
        stroke->setHighlighter(true);
        return ShapePtr(stroke);
    });
}

void MainWindow::toggleEraserTool(const QString &id)
{
    if (!m_canvas)
        return;
    if (m_activeToolKind == 6) {
        resetTool();
        return;
    }
    m_activeToolKind = 6;
    m_canvas->setToolMode(ToolMode::Erase);
    CommandBarButton::setActiveCommand(id);
    if (m_commandBar)
        m_commandBar->update();
}

void MainWindow::toggleTextTool(const QString &id)
{
    Canvas *canvas = m_canvas;
    toggleTool(7, 0, id, [canvas] { return ShapePtr(std::make_shared<Text>(canvas)); });
}

void MainWindow::toggleTitleTextTool(const QString &id)
{
    Canvas *canvas = m_canvas;
    toggleTool(8, 0, id, [canvas] {
        auto text = std::make_shared<Text>(canvas);
        text->setAutoSize(true);
        return ShapePtr(text);
    });
}

void MainWindow::toggleSquaresTool(const QString &id) { toggleAutoShapeTool(9, 0, id); }
void MainWindow::toggleHexagonsTool(const QString &id) { toggleAutoShapeTool(10, 1, id); }
void MainWindow::toggleStarsTool(const QString &id) { toggleAutoShapeTool(11, 2, id); }
void MainWindow::toggleCirclesTool(const QString &id) { toggleAutoShapeTool(12, 3, id); }
void MainWindow::toggleTrianglesTool(const QString &id) { toggleAutoShapeTool(13, 5, id); }
void MainWindow::toggleRightTrianglesTool(const QString &id) { toggleAutoShapeTool(14, 4, id); }
void MainWindow::toggleLeftTrianglesTool(const QString &id) { toggleAutoShapeTool(15, 6, id); }
void MainWindow::toggleLeftCalloutTool(const QString &id) { toggleAutoShapeTool(23, 7, id); }
void MainWindow::toggleRightCalloutTool(const QString &id) { toggleAutoShapeTool(24, 8, id); }

void MainWindow::toggleLinesTool(const QString &id)
{
    Canvas *canvas = m_canvas;
    toggleTool(16, 0, id, [canvas] { return ShapePtr(std::make_shared<Line>(false, canvas)); });
}

void MainWindow::toggleArrowsTool(const QString &id)
{
    Canvas *canvas = m_canvas;
    toggleTool(17, 0, id, [canvas] { return ShapePtr(std::make_shared<Line>(true, canvas)); });
}

void MainWindow::resetTool()
{
    m_activeToolKind = 0;
    if (m_canvas)
        m_canvas->setToolMode(ToolMode::Select);
    CommandBarButton::clearActiveCommand();
    if (m_commandBar)
        m_commandBar->update();
}

void MainWindow::colorPickMode(bool enabled)
{
    if (!enabled) {
        resetTool();
        return;
    }
    if (!m_canvas)
        return;
    m_activeToolKind = 22;
    m_canvas->setToolMode(ToolMode::PickColor);
    CommandBarButton::clearActiveCommand();
    m_canvas->grabColorPickImage();
}

void MainWindow::cancelTool()
{
    if (m_activeToolKind == 0)
        return;
    m_activeToolKind = 0;
    if (m_canvas)
        m_canvas->setToolMode(ToolMode::Select);
    emit buttonActivated(nullptr);
    CommandBarButton::clearActiveCommand();
    if (m_commandBar)
        m_commandBar->update();
}
