/*
 * Offers a list of texts in a combo box and reports the chosen row as an index into the list last
 * given to setEntries(). The constructor builds the widgets before writing their texts; the
 * entries come later and can be replaced, each list living in its own model.
 */
#include "shapes/structured/MapTypeDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpacerItem>
#include <QStringListModel>
#include <QVBoxLayout>

MapTypeDialog::MapTypeDialog(QWidget *parent)
    : Dialog(parent)
{
    setupUi();
    retranslateUi();
    setupDialog();
}

void MapTypeDialog::setupUi()
{
    setObjectName(QStringLiteral("MapTypeDialog"));
    resize(400, 201);
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_verticalLayout->addWidget(m_label);
    m_mapTypesBox = new QComboBox(this);
    m_mapTypesBox->setObjectName(QStringLiteral("mapTypesBox"));
    m_verticalLayout->addWidget(m_mapTypesBox);
    // The expanding spacer takes up spare height, which keeps the buttons at the bottom edge.
    m_verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_buttonBox = new QDialogButtonBox(this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setOrientation(Qt::Horizontal);
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_verticalLayout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void MapTypeDialog::retranslateUi()
{
    setWindowTitle(tr("Map Providers"));
    m_label->setText(tr("Select map type:"));
}

void MapTypeDialog::setEntries(const QStringList &entries)
{
    // The combo box deletes a model it owns itself; a list given earlier is ours.
    QAbstractItemModel *old = m_mapTypesBox->model();
    // Models made below have the dialog as parent, the combo box's built-in one does not. So the
    // first call gives false and a second call true.
    const bool ownsOld = old && old->parent() == this;
    m_mapTypesBox->setModel(new QStringListModel(entries, this));
    // Deleted only after setModel(), so the combo box has already let go of it.
    if (ownsOld)
        delete old;
    if (!entries.isEmpty())
        m_mapTypesBox->setCurrentIndex(0);
}

int MapTypeDialog::selectedIndex() const
{
    return m_mapTypesBox->currentIndex();
}
