#pragma once

#include "ui/MixedInputWidgetBase.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

class CommandBarButton;
class CommandBarPopup;
class QBoxLayout;
class QSvgRenderer;

/// The docking command bar of the lesson window: a menu button that
/// collapses and expands it, the category buttons, undo and redo, and the
/// home button. Dragging the bar's background docks it to the nearest edge
/// of its parent. The edge the bar was docked to last is one process-wide
/// value (currentEdge) that every button and popup reads to place icons,
/// popups and popup arrows; it is also kept in the settings. GUI thread only.
class CommandBar : public MixedInputWidgetBase<QWidget>
{
    Q_OBJECT

public:
    /// 0 left, 1 top, 2 right, 3 bottom.
    using Edge = int;

    /// Duration of collapsing and expanding, ms.
    static constexpr int toggleDurationMs = 250;

    /// Builds the fixed buttons and docks to the stored edge.
    CommandBar(int buttonSize, QWidget *parent);
    ~CommandBar() override;

    /// Edge of the bar docked last; 3 (bottom) at start.
    static Edge currentEdge();
    static void setCurrentEdge(Edge edge);

    /// A new category button appended to the category row.
    CommandBarButton *addButton(const QString &name, const QString &iconPath);
    QList<CommandBarButton *> categoryButtons() const { return m_categoryButtons; }
    CommandBarButton *homeButton() const { return m_homeButton; }
    CommandBarButton *undoButton() const { return m_undoButton; }
    CommandBarButton *redoButton() const { return m_redoButton; }
    int buttonSize() const { return m_buttonSize; }

    Edge edge() const { return m_edge; }
    /// Docks to `edge`: expands a collapsed bar at once, turns the layouts,
    /// emits docked(), then stores the edge process-wide and in the settings.
    void setEdge(Edge edge);
    bool isHorizontal() const;
    void setHorizontal(bool horizontal);
    bool isExpanded() const { return m_expanded; }

    /// The visible popups of the category buttons and the home button.
    QList<CommandBarPopup *> visiblePopups() const;
    void hidePopups();
    /// Where the popups of its buttons live, made or moved there (keeping
    /// their place on the screen): above the instruments of the lesson
    /// window, while the bar lies under them. Without one they live in the
    /// bar's own parent.
    void setPopupsParent(QWidget *parent);
    QWidget *popupsParent() const;
    void updatePopups();

public slots:
    void toggleExpanded();

signals:
    void docked(int edge);

protected:
    void paintEvent(QPaintEvent *event) override;
    void pointerMoveEvent(PointerEvent *event) override;

private slots:
    void buttonHighlighted(CommandBarButton *button);

private:
    CommandBarButton *makeFixedButton(const QString &name);
    void putRowsBack();
    QRect arrowSquare(const QRect &g) const;
    QList<CommandBarButton *> popupOwners() const;

    static Edge s_currentEdge;

    int m_buttonSize;
    CommandBarButton *m_menuButton = nullptr;
    CommandBarButton *m_homeButton = nullptr;
    CommandBarButton *m_undoButton = nullptr;
    CommandBarButton *m_redoButton = nullptr;
    QList<CommandBarButton *> m_categoryButtons;
    QSvgRenderer *m_arrowRenderer = nullptr;
    QSvgRenderer *m_activeArrowRenderer = nullptr;
    QBoxLayout *m_mainLayout = nullptr;
    QBoxLayout *m_categoryRow = nullptr;
    QBoxLayout *m_undoRedoRow = nullptr;
    bool m_expanded = true;
    QSize m_savedSize;
    QPointer<CommandBarButton> m_highlightedButton;
    QPointer<QWidget> m_popupsParent;
    Edge m_edge = 3;
};
