#include "mainwindow/CommandBar.h"

#include "mainwindow/CommandBarButton.h"
#include "mainwindow/CommandBarPopup.h"

CommandBar::Edge CommandBar::s_currentEdge = 3;

CommandBar::CommandBar(QWidget *parent)
    : QWidget(parent)
{
}

CommandBar::Edge CommandBar::currentEdge()
{
    return s_currentEdge;
}

void CommandBar::setCurrentEdge(Edge edge)
{
    s_currentEdge = edge;
}

QList<CommandBarPopup *> CommandBar::visiblePopups() const
{
    QList<CommandBarPopup *> popups;
    for (CommandBarButton *button : findChildren<CommandBarButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        CommandBarPopup *popup = button->popup();
        if (popup && popup->isVisible())
            popups.append(popup);
    }
    return popups;
}
