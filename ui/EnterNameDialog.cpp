/*
 * Builds a small form with a message, a text field and two buttons, and ends it through QDialog's
 * accept or reject. Focus changes anywhere in the application reach widgetFocused(), which asks
 * keyboardPlacement() where the on-screen keyboard belongs. The constructor mutes the default
 * sound and the destructor restores it, so the two calls must stay paired.
 */
#include "ui/EnterNameDialog.h"

#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Return is answered after a short delay, so the key's release does not reach
// whatever lies under the dialog once it has closed.
constexpr int kAcceptDelayMs = 100;
} // namespace

EnterNameDialog::EnterNameDialog()
    : Dialog(nullptr)
{
    setObjectName(QStringLiteral("EnterNameDialog"));
    setWindowTitle(tr("Dialog"));
    resize(313, 159);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_message = new QLabel(tr("TextLabel"), this);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(m_message);
    m_nameBox = new QLineEdit(this);
    m_nameBox->setObjectName(QStringLiteral("nameBox"));
    layout->addWidget(m_nameBox);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    // The expanding spacer takes the spare width and keeps both buttons at the end of the row.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("okBtn"));
    buttons->addWidget(m_ok);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelBtn"));
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(qApp, &QApplication::focusChanged, this, &EnterNameDialog::widgetFocused);
    // Passing the dialog as the timer's context drops the pending accept if the dialog is
    // destroyed during the delay. The OK button accepts at once.
    connect(m_nameBox, &QLineEdit::returnPressed, this,
            [this] { QTimer::singleShot(kAcceptDelayMs, this, &QDialog::accept); });
    setupDialog();
    // Created after setupDialog(), which installs the content drag only on children existing at
    // that moment, so the keyboard does not get that filter from it.
    keyboard = new VirtualKeyboard(this);
    muteDefaultSound();
}

EnterNameDialog::~EnterNameDialog()
{
    // Hiding on the way out moves the focus: no longer ours to hear.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    restoreDefaultSound();
}

void EnterNameDialog::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString EnterNameDialog::name() const
{
    return m_nameBox->text();
}

void EnterNameDialog::setName(const QString &name)
{
    m_nameBox->setText(name);
}

int EnterNameDialog::keyboardPlacement(QWidget *widget)
{
    // Only the name field brings up the keyboard here; the base answers 3, no keyboard, for other
    // widgets.
    if (widget == m_nameBox)
        return 2;
    return Dialog::keyboardPlacement(widget);
}
