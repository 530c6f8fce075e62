#pragma once

#include "document/Command.h"

class Container;

/// Adds an annotation stroke to a container shape (executed). The stroke's
/// QML item shows at once only when the container's page is on screen.
class AnnotateCommand : public Command
{
public:
    AnnotateCommand(std::shared_ptr<Container> container, ShapePtr stroke, PagePtr page);

    void redo() override;
    void undo() override;

private:
    std::shared_ptr<Container> m_container;
    ShapePtr m_stroke;
    PagePtr m_page;
};
