/*
 * Builds a column of three buttons, each tied to a slot that records its choice and accepts the
 * dialog. The default sound is muted at the end of construction and restored in the destructor, so
 * it follows the object's lifetime, not its visibility.
 */
#include "mainwindow/ScreenshotDialog.h"

#include <QPushButton>
#include <QVBoxLayout>

ScreenshotDialog::ScreenshotDialog()
    : Dialog(nullptr)
{
    setObjectName(QStringLiteral("ScreenshotDialog"));
    setWindowTitle(tr("Dialog"));
    resize(262, 204);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    const auto add = [this, layout](const char *name, const QString &text, void (ScreenshotDialog::*slot)()) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        layout->addWidget(button);
        return std::make_pair(button, slot);
    };
    const auto buttons = {add("saveFileBtn", tr("Save in File"), &ScreenshotDialog::saveToFile),
                          add("copyClipboardBtn", tr("Copy to Clipboard"), &ScreenshotDialog::copyToClipboard),
                          add("sendKelpaBtn", tr("Send to Kelpa"), &ScreenshotDialog::sendToKelpa)};
    setupDialog();
    for (const auto &button : buttons)
        connect(button.first, &QPushButton::clicked, this, button.second);
    muteDefaultSound();
}

ScreenshotDialog::~ScreenshotDialog()
{
    restoreDefaultSound();
}

void ScreenshotDialog::saveToFile()
{
    // Stored before `accept`, which ends `exec`, so the caller finds the choice already set.
    m_choice = SaveToFile;
    accept();
}

void ScreenshotDialog::copyToClipboard()
{
    m_choice = CopyToClipboard;
    accept();
}

// Works like the other two slots: only the recorded choice differs, and the caller does the
// sending.
void ScreenshotDialog::sendToKelpa()
{
    m_choice = SendToKelpa;
    accept();
}
