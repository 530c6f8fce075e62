#pragma once

#include <QJsonObject>
#include <QString>

/// The interface of every classroom instrument (clocks, stopwatch, ruler,
/// curtain, ...). Every instrument is also a QWidget (Instrument is never its
/// first base: reach the widget with a dynamic cast). The lesson package
/// writes "type" = typeName() and then calls save; reading calls load on the
/// object the instrument factory made.
class Instrument
{
public:
    virtual ~Instrument();
    /// True when the instrument belongs to the page it was opened on (held,
    /// saved and shown with that page); false (the default) when it belongs
    /// to the whole lesson.
    virtual bool isPageBound() const;
    /// The same answer, under the name the lesson window's lists use.
    bool isPageInstrument() const { return isPageBound(); }
    /// Adds the instrument's own keys to `json` (not "type"); only reads the
    /// instrument's state.
    virtual void save(QJsonObject &json) = 0;
    /// Restores the state from `json`, right after the factory made it.
    virtual void load(const QJsonObject &json) = 0;
    virtual QString typeName() const = 0;
};
