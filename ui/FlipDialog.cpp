#include "ui/FlipDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

FlipDialog::FlipDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("FlipDialog"));
    setWindowTitle(tr("Flip"));
    resize(360, 220);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    m_horizontal = new QRadioButton(tr("Flip horizontally"), this);
    m_horizontal->setObjectName(QStringLiteral("horizontalRadio"));
    m_horizontal->setChecked(true);
    layout->addWidget(m_horizontal);
    m_vertical = new QRadioButton(tr("Flip vertically"), this);
    m_vertical->setObjectName(QStringLiteral("verticalRadio"));
    layout->addWidget(m_vertical);
    m_duplicate = new QCheckBox(tr("Duplicate"), this);
    m_duplicate->setObjectName(QStringLiteral("duplicateCheck"));
    layout->addWidget(m_duplicate);
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("okBtn"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    setupDialog();
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool FlipDialog::horizontalChecked() const
{
    return m_horizontal->isChecked();
}

bool FlipDialog::duplicateChecked() const
{
    return m_duplicate->isChecked();
}
