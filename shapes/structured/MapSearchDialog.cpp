/*
 * Builds a one-field dialog in code and hands the typed text back through address(). The
 * constructor makes the widgets first, then writes their texts, since retranslateUi() needs the
 * label that setupUi() created. OK and Return both end in accept(), Return by way of a short
 * timer. Focus tracking and the muted default sound last as long as the dialog and are undone in
 * the destructor.
 */
#include "shapes/structured/MapSearchDialog.h"

#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

MapSearchDialog::MapSearchDialog(QWidget *parent)
    : Dialog(parent)
{
    setupUi();
    retranslateUi();
    setupDialog();

    // The signal reports focus changes of the whole application, so the destructor has to cut this
    // connection explicitly.
    connect(qApp, &QApplication::focusChanged, this, &MapSearchDialog::widgetFocused);
    connect(m_textBox, &QLineEdit::returnPressed, this, [this] {
        QPointer<MapSearchDialog> guard(this);
        // With this as the timer's context, a dialog destroyed within the 100 ms gets no late
        // accept().
        QTimer::singleShot(acceptDelayMs, this, [guard] {
            if (guard)
                guard->accept();
        });
    });
    keyboard = new VirtualKeyboard(this);
    muteDefaultSound();
}

MapSearchDialog::~MapSearchDialog()
{
    restoreDefaultSound();
    // Closing moves the focus; this is no Dialog any more by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void MapSearchDialog::setupUi()
{
    setObjectName(QStringLiteral("MapSearchDialog"));
    resize(400, 131);
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setStyleSheet(QStringLiteral("color: white;"));
    m_verticalLayout->addWidget(m_label);
    m_textBox = new QLineEdit(this);
    m_textBox->setObjectName(QStringLiteral("textBox"));
    m_textBox->setInputMethodHints(Qt::ImhNoTextHandles);
    m_verticalLayout->addWidget(m_textBox);
    m_buttonBox = new QDialogButtonBox(this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setOrientation(Qt::Horizontal);
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_verticalLayout->addWidget(m_buttonBox);
    // The button box only emits signals; without these two connections OK and Cancel would not
    // close the dialog.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void MapSearchDialog::retranslateUi()
{
    setWindowTitle(tr("Search Map"));
    m_label->setText(tr("Address:"));
}

QString MapSearchDialog::address() const
{
    return m_textBox->text();
}

int MapSearchDialog::keyboardPlacement(QWidget *widget)
{
    if (widget == m_textBox)
        return 0;
    return Dialog::keyboardPlacement(widget);
}
