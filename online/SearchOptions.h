#pragma once

#include "ui/Dialog.h"

#include <QList>

class QCheckBox;
struct SearchProviders;

/// Which search services the next search asks: one check box per switch of a
/// SearchProviders record, written back when the dialog is accepted.
class SearchOptions : public Dialog
{
    Q_OBJECT

public:
    /// providers: not owned; must outlive the dialog.
    SearchOptions(SearchProviders *providers, QWidget *parent);

    QList<QCheckBox *> boxes() const { return m_boxes; }

private:
    SearchProviders *m_providers;
    QList<QCheckBox *> m_boxes;
};
