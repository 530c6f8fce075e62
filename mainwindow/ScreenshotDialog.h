#pragma once

#include "ui/Dialog.h"

class QPushButton;

/// Asks what to do with a screen picture the desktop tool bar has just
/// grabbed: save it in a file, copy it to the clipboard or send it to the
/// lesson. Each button closes the dialog at once; the caller reads `choice`
/// after exec. Top-level. GUI thread.
class ScreenshotDialog : public Dialog
{
    Q_OBJECT

public:
    enum Choice { Nothing = 0, SaveToFile = 1, CopyToClipboard = 2, SendToKelpa = 3 };

    ScreenshotDialog();
    ~ScreenshotDialog() override;

    /// 0 until a button is pressed (and when the dialog was closed otherwise).
    int choice() const { return m_choice; }

public slots:
    void saveToFile();
    void copyToClipboard();
    void sendToKelpa();

private:
    int m_choice = Nothing;
};
