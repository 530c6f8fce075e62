#include "startscreen/LockScreen.h"

#include "app/Settings.h"
#include "canvas/Canvas.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The canvas runs the lock screen through this maker (it lives below us).
[[maybe_unused]] const bool lockScreenMakerInstalled = [] {
    Canvas::setLockScreenMaker([]() -> QDialog * { return new LockScreen(nullptr); });
    return true;
}();

// Compares without stopping at the first differing character.
bool samePin(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    ushort difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= a.at(i).unicode() ^ b.at(i).unicode();
    return difference == 0;
}

} // namespace

LockScreen::LockScreen(QWidget *lockedWidget)
    : Dialog(nullptr)
{
    setObjectName(QStringLiteral("LockScreen"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Enter the PIN to unlock"), this);
    title->setAlignment(Qt::AlignCenter);
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("pinEntry"));
    m_entry->setEchoMode(QLineEdit::Password);
    m_entry->setAlignment(Qt::AlignCenter);
    m_message = new QLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(m_entry);
    layout->addWidget(m_message);

    auto *pad = new QGridLayout;
    const QStringList keys = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                              QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                              QStringLiteral("<"), QStringLiteral("0"), tr("Unlock")};
    for (int i = 0; i < keys.size(); ++i) {
        auto *button = new QPushButton(keys.at(i), this);
        button->setMinimumSize(64, 48);
        pad->addWidget(button, i / 3, i % 3);
        if (i == 9)
            connect(button, &QPushButton::clicked, this, [this] { m_entry->backspace(); });
        else if (i == 11)
            connect(button, &QPushButton::clicked, this, [this] { tryUnlock(m_entry->text()); });
        else
            connect(button, &QPushButton::clicked, this, [this, key = keys.at(i)] { m_entry->insert(key); });
    }
    layout->addLayout(pad);
    connect(m_entry, &QLineEdit::returnPressed, this, [this] { tryUnlock(m_entry->text()); });
    setupDialog();

    if (lockedWidget && lockedWidget->window())
        setGeometry(lockedWidget->window()->geometry());
    else
        resize(360, 420);
}

bool LockScreen::tryUnlock(const QString &pin)
{
    if (!samePin(pin, lockScreenPassword())) {
        m_entry->clear();
        m_message->setText(tr("Wrong PIN"));
        return false;
    }
    m_unlocked = true;
    accept();
    return true;
}

void LockScreen::reject()
{
    // Escape and the window's close do not unlock.
}

bool LockScreen::hasCloseButton()
{
    return false;
}

bool LockScreen::isResizable()
{
    return false;
}

void LockScreen::closeEvent(QCloseEvent *event)
{
    if (m_unlocked)
        Dialog::closeEvent(event);
    else
        event->ignore();
}
