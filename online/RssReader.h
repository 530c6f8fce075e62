#pragma once

#include "online/MediaData.h"
#include "ui/Dialog.h"

/// The news dialog of the board: subscribed RSS feeds and their entries;
/// tapping an entry hands it on through pageSelected().
///
/// So far only its frame: a dialog that deletes itself on close, whose
/// entries the lesson window takes through pageSelected(). GUI thread.
class RssReader : public Dialog
{
    Q_OBJECT

public:
    explicit RssReader(QWidget *parent = nullptr);
    ~RssReader() override;

    /// Whether a feed was added or removed while the reader was open.
    bool isModified() const { return m_modified; }

signals:
    /// The user chose an entry to place on the page.
    void pageSelected(MediaDataPtr item);

private:
    bool m_modified = false;
};
