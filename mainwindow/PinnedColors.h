#pragma once

#include <QColor>
#include <QList>
#include <QObject>

/// The one list of pinned colours that every style panel shows (the lesson
/// windows' panels and the draw-on-desktop panel). It keeps the settings list
/// (pinnedColors(), written to app.config at exit) and holds at most
/// maxColors entries, dropping the oldest. Panels never change the settings
/// list themselves: they pin and unpin here and rebuild their rows on
/// changed(), so every panel's rows are the list, row for row.
///
/// Process-wide, made on first use; GUI thread only.
class PinnedColors : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxColors = 10;

    static PinnedColors *instance();

    /// The pinned colours, oldest first.
    const QList<QColor> &colors() const;
    /// Appends `color`; the oldest entries go while more than maxColors
    /// remain. An invalid colour is ignored.
    void pin(const QColor &color);
    /// Removes the entry at `row` when it still holds `color`; otherwise the
    /// first entry equal to `color` (a panel that is behind removes what it
    /// showed, never a neighbour). Nothing when no entry matches.
    void unpin(int row, const QColor &color);

signals:
    /// The list changed: panels rebuild their rows from colors().
    void changed();

private:
    PinnedColors();
    void trim();
};
