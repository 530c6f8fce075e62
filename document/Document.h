#pragma once

#include "document/ShapePtr.h"

#include <QList>
#include <QObject>

/// A lesson: its pages in order and its undo history.
///
/// The history is a list of commands with a position: execute() runs a
/// command and pushes it, push() stores a command whose change was already
/// made; both drop the redo tail. Pages and commands are shared pointers.
/// GUI thread (or the save worker's thread while saving).
class Document : public QObject
{
    Q_OBJECT

public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    const QList<PagePtr> &pages() const { return m_pages; }
    int pageCount() const { return m_pages.size(); }
    void appendPage(PagePtr page);

    /// Calls the command's redo once, then pushes it.
    void execute(CommandPtr command);
    /// Pushes a command at the history position, dropping the redo tail.
    void push(CommandPtr command);
    bool canUndo() const { return m_position > 0; }
    bool canRedo() const { return m_position < m_history.size(); }
    void undo();
    void redo();
    int historySize() const { return m_history.size(); }

signals:
    void historyChanged();

private:
    QList<PagePtr> m_pages;
    QList<CommandPtr> m_history;
    int m_position = 0;
};
