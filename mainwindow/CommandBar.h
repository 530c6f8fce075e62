#pragma once

#include <QList>
#include <QWidget>

class CommandBarButton;
class CommandBarPopup;

/// The docking command bar of the lesson window. The edge the bar was docked
/// to last is one process-wide value that every button and popup reads to
/// place icons, popups and popup arrows. GUI thread only.
class CommandBar : public QWidget
{
    Q_OBJECT

public:
    /// 0 left, 1 top, 2 right, 3 bottom.
    using Edge = int;

    explicit CommandBar(QWidget *parent = nullptr);

    /// Edge of the bar docked last; 3 (bottom) at start.
    static Edge currentEdge();
    static void setCurrentEdge(Edge edge);

    /// The visible popups of the bar's buttons.
    QList<CommandBarPopup *> visiblePopups() const;

private:
    static Edge s_currentEdge;
};
