/*
 * Builds the game settings form and keeps the user's choices in its widgets, plus four pixmaps for
 * the shirts. Callers fill it through the setters, run it and read the getters, since accepting it
 * changes no field by itself. Two actions reach beyond the form while it is open: saveDefault()
 * writes most of the choices into the process-wide default record, and showTeams() opens the group
 * editor, whose accepted result refills the team name suggestions.
 */
#include "sports/SportConfigDialog.h"

#include "app/FileTypes.h"
#include "app/RegularFile.h"
#include "document/PictureDecoding.h"
#include "instruments/GroupConfig.h"
#include "instruments/GroupList.h"
#include "instruments/GroupListSetup.h"
#include "sports/ColorListPicker.h"
#include "sports/GameSettingsConfig.h"
#include "sports/SportConfig.h"
#include "ui/Animations.h"
#include "ui/Notification.h"
#include "ui/StyleSheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEasingCurve>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Shirt pictures show on players 48 pixels wide: a larger file is read
// scaled down to this side.
constexpr int kShirtPictureSide = 512;

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

SportConfigDialog::SportConfigDialog(QWidget *notificationParent)
    : SportConfigDialog(DialogServices::none(), notificationParent)
{
}

// The dialog itself gets no parent widget; notificationParent is only where messages are shown.
SportConfigDialog::SportConfigDialog(DialogServices &services, QWidget *notificationParent)
    : Dialog(nullptr)
    , m_services(services)
    , m_notificationParent(notificationParent)
{
    setObjectName(QStringLiteral("SportConfigDialog"));
    resize(854, 578);
    setWindowTitle(tr("Dialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(10);
    QLabel *title = label(QStringLiteral("label_2"), tr("Game settings"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16pt;"));
    layout->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    const auto nameBox = [this](const QString &name, const QString &text) {
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        box->setEditable(true);
        // Typed names stay in the edit field and are not added to the list, which therefore holds
        // class groups only.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setEditText(text);
        return box;
    };
    const auto picker = [this](const QString &name) {
        auto *p = new ColorListPicker(this);
        p->setObjectName(name);
        p->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        return p;
    };
    m_homeName = nameBox(QStringLiteral("homeTeamNameBox"), tr("Home Team"));
    m_guestName = nameBox(QStringLiteral("guestTeamNameBox"), tr("Guest Team"));
    m_homeKeeper = picker(QStringLiteral("homeKeeperColorPicker"));
    m_homePlayer = picker(QStringLiteral("homePlayerColorPicker"));
    m_guestKeeper = picker(QStringLiteral("guestKeeperColorPicker"));
    m_guestPlayer = picker(QStringLiteral("guestPlayerColorPicker"));
    QPushButton *homeKeeperShirt = button(QStringLiteral("homeKeeperShirtBtn"), tr("Choose image..."), this);
    QPushButton *homePlayerShirt = button(QStringLiteral("homePlayerShirtBtn"), tr("Choose image..."), this);
    QPushButton *guestKeeperShirt = button(QStringLiteral("guestKeeperShirtBtn"), tr("Choose image..."), this);
    QPushButton *guestPlayerShirt = button(QStringLiteral("guestPlayerShirtBtn"), tr("Choose image..."), this);
    // Each entry is one grid row: the object names of the home and guest labels, the text they
    // share, and the two input widgets.
    const struct {
        const char *homeLabel;
        const char *guestLabel;
        QString text;
        QWidget *home;
        QWidget *guest;
    } rows[] = {
        {"homeTeamNameLbl", "guestTeamNameLbl", tr("Team name:"), m_homeName, m_guestName},
        {"homeKeeperColorLbl", "guestKeeperColorLbl", tr("Keeper color:"), m_homeKeeper, m_guestKeeper},
        {"homePlayerColorLbl", "guestPlayerColorLbl", tr("Player color:"), m_homePlayer, m_guestPlayer},
        {"homeKeeperShirtLbl", "guestKeeperShirtLbl", tr("Keeper shirt:"), homeKeeperShirt, guestKeeperShirt},
        {"homePlayerShirtLbl", "guestPlayerShirtLbl", tr("Player shirt:"), homePlayerShirt, guestPlayerShirt},
    };
    // Home goes to columns 0 and 1, guest to columns 2 and 3. Row 1, for example, reads keeper
    // label, m_homeKeeper, keeper label, m_guestKeeper. The bound has to match the number of
    // entries in rows.
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(label(QString::fromLatin1(rows[row].homeLabel), rows[row].text, this), row, 0);
        grid->addWidget(rows[row].home, row, 1);
        grid->addWidget(label(QString::fromLatin1(rows[row].guestLabel), rows[row].text, this), row, 2);
        grid->addWidget(rows[row].guest, row, 3);
    }
    layout->addLayout(grid);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: white;\n"));
    layout->addWidget(line);

    auto *sportRow = new QHBoxLayout;
    sportRow->setObjectName(QStringLiteral("horizontalLayout"));
    sportRow->addWidget(label(QStringLiteral("label"), tr("Sport:"), this));
    m_sports = new QComboBox(this);
    m_sports->setObjectName(QStringLiteral("sportsCombo"));
    sportRow->addWidget(m_sports);
    sportRow->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_showRosters = new QCheckBox(tr("Show team rosters"), this);
    m_showRosters->setObjectName(QStringLiteral("showRostersBox"));
    m_showRosters->setChecked(true);
    sportRow->addWidget(m_showRosters);
    sportRow->addStretch();
    layout->addLayout(sportRow);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    QPushButton *saveDefaultButton = button(QStringLiteral("saveDefaultBtn"), tr("Save as default"), this);
    QPushButton *teams = button(QStringLiteral("teamsBtn"), tr("Teams"), this);
    QPushButton *ok = button(QStringLiteral("okBtn"), tr("OK"), this);
    QPushButton *cancel = button(QStringLiteral("cancelBtn"), tr("Cancel"), this);
    buttons->addWidget(saveDefaultButton);
    buttons->addWidget(teams);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    setupDialog();
    // Items are added in index order because sport() returns the combo box index itself as the
    // sport; sorting or filtering this list would select the wrong sport.
    for (int sport = 0; sport < SportConfig::kSportCount; ++sport)
        m_sports->addItem(sportName(sport));
    // Shows the first sport until the caller passes the field's own through setSport().
    m_sports->setCurrentIndex(0);
    fillTeamNames(m_homeName);
    fillTeamNames(m_guestName);
    // Joined into one string because a second setStyleSheet() call would replace the first sheet.
    const QString dropdowns = dropdownsStyleSheet() + scrollbarsStyleSheet();
    for (QComboBox *box : {m_homeName, m_guestName, m_sports})
        box->setStyleSheet(dropdowns);

    // OK only closes the dialog with the Accepted result; the values remain readable through the
    // getters for as long as the dialog object lives.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveDefaultButton, &QPushButton::clicked, this, &SportConfigDialog::saveDefault);
    connect(teams, &QPushButton::clicked, this, &SportConfigDialog::showTeams);
    connect(homeKeeperShirt, &QPushButton::clicked, this, &SportConfigDialog::selectHomeKeeperShirtImage);
    connect(homePlayerShirt, &QPushButton::clicked, this, &SportConfigDialog::selectHomePlayerShirtImage);
    connect(guestKeeperShirt, &QPushButton::clicked, this, &SportConfigDialog::selectGuestKeeperShirtImage);
    connect(guestPlayerShirt, &QPushButton::clicked, this, &SportConfigDialog::selectGuestPlayerShirtImage);
    muteDefaultSound();
}

// Undoes the constructor's muteDefaultSound(), however the dialog was closed.
SportConfigDialog::~SportConfigDialog()
{
    restoreDefaultSound();
}

int SportConfigDialog::sport() const
{
    const int index = m_sports->currentIndex();
    // With nothing selected the index is -1, and Soccer (8) is returned, so callers get a valid
    // sport index.
    return index < 0 ? SportConfig::kDefaultSport : index;
}

void SportConfigDialog::setSport(int sport)
{
    // An index outside the list clears the selection, after which sport() reports the default:
    // setSport(11) reads back as 8.
    m_sports->setCurrentIndex(sport);
}

QString SportConfigDialog::homeTeamName() const
{
    // Returns the text in the edit field, which may be typed freely and need not match a class
    // group.
    return m_homeName->currentText();
}

void SportConfigDialog::setHomeTeamName(const QString &name)
{
    m_homeName->setEditText(name);
}

QString SportConfigDialog::guestTeamName() const
{
    return m_guestName->currentText();
}

void SportConfigDialog::setGuestTeamName(const QString &name)
{
    m_guestName->setEditText(name);
}

QColor SportConfigDialog::homeKeeperShirtColor() const
{
    return m_homeKeeper->currentColor();
}

void SportConfigDialog::setHomeKeeperShirtColor(const QColor &color)
{
    m_homeKeeper->setCurrentColor(color);
}

QColor SportConfigDialog::homePlayerShirtColor() const
{
    return m_homePlayer->currentColor();
}

void SportConfigDialog::setHomePlayerShirtColor(const QColor &color)
{
    m_homePlayer->setCurrentColor(color);
}

QColor SportConfigDialog::guestKeeperShirtColor() const
{
    return m_guestKeeper->currentColor();
}

void SportConfigDialog::setGuestKeeperShirtColor(const QColor &color)
{
    m_guestKeeper->setCurrentColor(color);
}

QColor SportConfigDialog::guestPlayerShirtColor() const
{
    return m_guestPlayer->currentColor();
}

void SportConfigDialog::setGuestPlayerShirtColor(const QColor &color)
{
    m_guestPlayer->setCurrentColor(color);
}

bool SportConfigDialog::showRosters() const
{
    return m_showRosters->isChecked();
}

// Replaces the suggestions with the current group names without losing what the box shows. Used
// when the dialog is built and again after the group editor was accepted.
void SportConfigDialog::fillTeamNames(QComboBox *box)
{
    // Taken before clear(), which also empties the edit field.
    const QString text = box->currentText();
    box->clear();
    for (const QString &name : groupList().groupNames())
        box->addItem(name);
    // Has to come last, because the first item added to an empty box becomes current and puts its
    // name in the edit field. With groups "4a" and "4b", a typed "Guest Team" would otherwise turn
    // into "4a".
    box->setEditText(text);
}

// Lets the user pick a file and stores it in the given shirt picture. There are three outcomes: no
// path clears the picture, an unreadable file reports an error and keeps the previous picture, and
// a readable one replaces it.
void SportConfigDialog::chooseShirtImage(QPixmap &picture)
{
    QStringList filters;
    // Turns each suffix into a wildcard, such as "png" into "*.png".
    for (const QString &suffix : imageSuffixes)
        filters << QStringLiteral("*.") + suffix;
    const QString path = m_services.browseForPicture(DialogServices::PictureUse::ShirtPicture, filters, this);
    // An empty path means no picture, so dismissing the file choice is also how a shirt picture is
    // removed.
    if (path.isEmpty()) {
        picture = QPixmap();
        return;
    }
    QImage image;
    QFile file;
    // If the file cannot be opened the image stays null, so opening and decoding failures share
    // the message below.
    if (openRegularFile(file, path))
        image = decodePictureToFit(&file, QSize(kShirtPictureSide, kShirtPictureSide));
    if (image.isNull()) {
        (new Notification(tr("The picture %1 could not be read.").arg(QFileInfo(path).fileName()),
                          m_notificationParent ? m_notificationParent : this, true))
            ->showFor(3000);
        return;
    }
    picture = QPixmap::fromImage(image);
}

void SportConfigDialog::selectHomeKeeperShirtImage()
{
    chooseShirtImage(m_homeKeeperShirt);
}

void SportConfigDialog::selectHomePlayerShirtImage()
{
    chooseShirtImage(m_homePlayerShirt);
}

void SportConfigDialog::selectGuestKeeperShirtImage()
{
    chooseShirtImage(m_guestKeeperShirt);
}

void SportConfigDialog::selectGuestPlayerShirtImage()
{
    chooseShirtImage(m_guestPlayerShirt);
}

// Copies the form into the default record and writes it to disk. The team names are not copied, so
// the record keeps the ones it had. Cancelling the dialog afterwards does not take the new default
// back.
void SportConfigDialog::saveDefault()
{
    // This is the live record, changed in place: fields made later in this run start from the new
    // values even when writing the file fails.
    GameSettings *defaults = defaultGameSettings();
    defaults->sport = sport();
    defaults->homeKeeperShirtColor = homeKeeperShirtColor();
    defaults->homePlayerShirtColor = homePlayerShirtColor();
    defaults->guestKeeperShirtColor = guestKeeperShirtColor();
    defaults->guestPlayerShirtColor = guestPlayerShirtColor();
    // A null pixmap is copied too, so a shirt without a picture here removes the one in the old
    // default.
    defaults->homeKeeperShirtImage = m_homeKeeperShirt;
    defaults->homePlayerShirtImage = m_homePlayerShirt;
    defaults->guestKeeperShirtImage = m_guestKeeperShirt;
    defaults->guestPlayerShirtImage = m_guestPlayerShirt;
    const bool saved = saveDefaultGameSettings();
    (new Notification(saved ? tr("Default settings saved") : tr("The default settings could not be saved"),
                      m_notificationParent, !saved))
        ->showFor(2000);
}

// Slides this dialog to the left, runs the group editor beside it and then puts the dialog back
// where it was.
void SportConfigDialog::showTeams()
{
    GroupListSetup editor(m_services, nullptr);
    const QRect start = geometry();
    QRect end = start;
    // Moving left by half the editor's width and 10 more keeps the pair centred where the dialog
    // stood. With the dialog at x 500 and 854 wide, and an editor 400 wide, the dialog goes to 500
    // - 200 - 10 = 290.
    end.moveLeft(start.left() - editor.width() / 2 - 10);
    QPointer<QPropertyAnimation> slide = animateRect(this, "geometry", start, end, 500, QEasingCurve::OutCubic);
    // Places the editor 20 pixels past the dialog's last column in its end position: 290 + 854 - 1
    // + 20 = 1163. It uses end rather than geometry(), since the slide has only just begun.
    editor.move(end.left() + end.width() - 1 + 20, end.top());
    // The slide needs a running event loop, so it plays while the editor is open.
    const int result = m_services.runModal(&editor);
    if (result == QDialog::Accepted) {
        fillTeamNames(m_homeName);
        fillTeamNames(m_guestName);
    } else {
        // Any result other than Accepted calls loadGroups() and leaves the suggestions in both
        // name boxes as they were.
        loadGroups();
    }
    // An editor closed within the 500 ms finds the slide still running, and its next step would
    // override the geometry restored below. The QPointer is null if the animation has already been
    // deleted.
    if (slide)
        slide->stop();
    setGeometry(start);
}
