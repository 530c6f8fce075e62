/*
 * Builds the dialog's widgets and layouts in code and lets callers read the choice from the check
 * states. An outer vertical layout holds a row of two columns, directions on the left and the
 * option on the right, with the button box below.
 */
#include "ui/FlipDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

FlipDialog::FlipDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("FlipDialog"));
    setWindowTitle(tr("Flip shape"));
    resize(356, 138);

    // Layouts and widgets end up owned by the dialog through Qt's parent chain, so nothing here is
    // deleted by hand.
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    outer->addLayout(row);

    auto *directions = new QVBoxLayout;
    directions->setObjectName(QStringLiteral("verticalLayout"));
    // Both radio buttons have the dialog as parent, so they exclude each other.
    m_horizontal = new QRadioButton(tr("Flip horizontally"), this);
    m_horizontal->setObjectName(QStringLiteral("horizontalBtn"));
    // One button starts checked and a click cannot clear an exclusive button, so one direction is
    // chosen at any time.
    m_horizontal->setChecked(true);
    directions->addWidget(m_horizontal);
    m_vertical = new QRadioButton(tr("Flip vertically"), this);
    m_vertical->setObjectName(QStringLiteral("verticalBtn"));
    directions->addWidget(m_vertical);
    // The expanding spacer takes the spare height and keeps the buttons at the top of the column.
    directions->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addLayout(directions);

    auto *options = new QVBoxLayout;
    options->setObjectName(QStringLiteral("verticalLayout_3"));
    m_duplicate = new QCheckBox(tr("Duplicate"), this);
    m_duplicate->setObjectName(QStringLiteral("duplicateCheck"));
    options->addWidget(m_duplicate);
    options->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addLayout(options);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setupDialog();
}

bool FlipDialog::horizontalChecked() const
{
    // False therefore means vertical; m_vertical needs no query of its own.
    return m_horizontal->isChecked();
}

bool FlipDialog::duplicateChecked() const
{
    return m_duplicate->isChecked();
}
