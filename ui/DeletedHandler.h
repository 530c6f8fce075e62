#pragma once

#include <QObject>

#include <memory>

/// Remembers whether a watched object has been destroyed, so that work that
/// finishes later (a download for a shape) can tell that its target is gone.
///
/// Made with std::make_shared and kept by its user; it holds no reference to
/// the watched object, only the flag. `deleted` goes from false to true when
/// the object emits destroyed() and never back. GUI thread (the thread of the
/// watched object).
class DeletedHandler : public QObject
{
    Q_OBJECT

public:
    /// Starts watching `watched`; the pointer itself is not kept.
    explicit DeletedHandler(const std::shared_ptr<QObject> &watched);

    bool deleted = false;

private:
    void markDeleted();
};
