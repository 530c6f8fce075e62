// A gallery of the program's look: the styled standard widgets, notifications
// and every icon slot in its colours, on the dark panels the program uses.
//
//   look_gallery                 shows the window
//   look_gallery --shot out.png  renders the window into out.png and exits
#include "app/StyleConstants.h"
#include "ui/IconSet.h"
#include "ui/Notification.h"
#include "ui/StyleSheets.h"
#include "ui/SvgPainting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Every renderer slot, each on a dark and on a light tile, with its name.
class IconSheet : public QWidget
{
public:
    // The width fits ten cells of 100 pixels. The extra 90 pixels of height hold the strip under
    // the table, which starts 10 pixels below it and has tiles up to 48 high.
    explicit IconSheet(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setMinimumSize(columns * cellWidth, rows() * cellHeight + 90);
    }

protected:
    // Paints the slot table first, then the strip of plain icons with the ring samples to their
    // right. Both tables are read afresh on each paint, through the slot pointers, so the sheet
    // shows what the slots hold at that moment.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), secondaryPanelColor);
        QFont font(uiFontFamily);
        // A pixel size, not a point size, keeps the names within their 16 pixel rows whatever the
        // screen's resolution.
        font.setPixelSize(10);
        painter.setFont(font);
        const auto &table = iconRendererTable();
        for (int i = 0; i < table.size(); ++i) {
            // Cells fill row by row. Slot 23 falls in column 3 of row 2, so its cell starts at x
            // 300, y 132.
            const QRect cell((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth,
                             cellHeight);
            const QRectF dark(cell.left() + 8, cell.top() + 4, 40, 40);
            const QRectF light(cell.left() + 52, cell.top() + 4, 40, 40);
            painter.fillRect(dark, panelColor);
            painter.fillRect(light, QColor(0xf2, 0xf2, 0xf2));
            drawIcon(&painter, *table.at(i).slot, dark.adjusted(4, 4, -4, -4));
            drawIcon(&painter, *table.at(i).slot, light.adjusted(4, 4, -4, -4));
            painter.setPen(Qt::white);
            // Dropping the word they share leaves more of the 96 pixels for the part that tells
            // the names apart; what is still too long ends in an ellipsis.
            const QString name = QString::fromLatin1(table.at(i).name).remove(QStringLiteral("Icon"));
            painter.drawText(QRect(cell.left() + 2, cell.top() + 46, cellWidth - 4, 16),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(name, Qt::ElideRight, cellWidth - 4));
        }

        // The plain icons, and drawIcon with rings.
        const int top = rows() * cellHeight + 10;
        const auto &icons = iconTable();
        for (int i = 0; i < icons.size(); ++i) {
            const QRect tile(8 + i * 52, top, 44, 44);
            painter.fillRect(tile, panelColor);
            // A plain icon slot may hold null. Its tile is then left empty, which keeps the later
            // icons in their places.
            if (*icons.at(i).slot)
                (*icons.at(i).slot)->paint(&painter, tile.adjusted(4, 4, -4, -4));
        }
        // The samples start 20 pixels after the last icon tile and move with the table's size:
        // five icons would put them at 8 + 260 + 20 = 288.
        const int ringLeft = 8 + icons.size() * 52 + 20;
        // The loop below counts to 4, so a change to the number of colours has to be made there
        // too.
        const QColor rings[] = {Qt::transparent, highlightColor, Qt::green, Qt::red};
        for (int i = 0; i < 4; ++i) {
            const QRectF tile(ringLeft + i * 56, top, 48, 48);
            painter.fillRect(tile, panelColor);
            drawIcon(&painter, ctMagnifyingGlassIcon, tile, rings[i]);
        }
    }

private:
    static constexpr int columns = 10;
    static constexpr int cellWidth = 100;
    static constexpr int cellHeight = 66;
    // Rounds up so that a partly filled last row counts: 40 slots give 4 rows and 41 give 5. The
    // constructor and the strip's position both depend on it.
    static int rows() { return (iconRendererTable().size() + columns - 1) / columns; }
};

// Puts the layout in a titled box. setLayout makes the box the parent of the layout's widgets; the
// box itself has no parent until the caller adds it to a layout.
QGroupBox *section(const QString &title, QLayout *layout)
{
    auto *box = new QGroupBox(title);
    box->setLayout(layout);
    // The selector limits the white title to group boxes, so the controls inside keep the look of
    // the application's sheet, which is what the gallery is there to show.
    box->setStyleSheet(QStringLiteral("QGroupBox { color: white; font-size: 13pt; }"));
    return box;
}

// Builds the whole widget tree, with the controls in the left column and the icon sheet in the
// right one. The window has no parent, so the caller must delete it, and that deletes everything
// inside.
QWidget *buildGallery()
{
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Look gallery"));
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, panelColor);
    palette.setColor(QPalette::WindowText, Qt::white);
    window->setPalette(palette);

    auto *columns = new QHBoxLayout(window);
    auto *controls = new QVBoxLayout;
    columns->addLayout(controls);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("Open lesson")));
    auto *pressed = new QPushButton(QStringLiteral("Pressed"));
    // Sets the look alone, without a click, so the pressed style also appears in a rendered
    // picture.
    pressed->setDown(true);
    buttons->addWidget(pressed);
    auto *disabled = new QPushButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    controls->addWidget(section(QStringLiteral("Buttons"), buttons));

    auto *checks = new QGridLayout;
    auto *unchecked = new QCheckBox(QStringLiteral("Show grid"));
    auto *checked = new QCheckBox(QStringLiteral("Snap to grid"));
    checked->setChecked(true);
    auto *partial = new QCheckBox(QStringLiteral("Some pages"));
    partial->setTristate(true);
    partial->setCheckState(Qt::PartiallyChecked);
    auto *radioA = new QRadioButton(QStringLiteral("Pen"));
    auto *radioB = new QRadioButton(QStringLiteral("Marker"));
    // Radio buttons with the same parent exclude each other. section() gives these two the same
    // box, so checking one later clears the other.
    radioB->setChecked(true);
    checks->addWidget(unchecked, 0, 0);
    checks->addWidget(checked, 0, 1);
    checks->addWidget(partial, 0, 2);
    checks->addWidget(radioA, 1, 0);
    checks->addWidget(radioB, 1, 1);
    controls->addWidget(section(QStringLiteral("Check boxes and radio buttons"), checks));

    auto *inputs = new QGridLayout;
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Whole class"), QStringLiteral("Group A"),
                     QStringLiteral("Group B")});
    auto *editable = new QComboBox;
    editable->setEditable(true);
    editable->addItems({QStringLiteral("Lato"), QStringLiteral("Calibri")});
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("Search"));
    // The placeholder shows only while the field is empty, so clearing this text brings it up.
    edit->setText(QStringLiteral("Volcanoes"));
    inputs->addWidget(new QLabel(QStringLiteral("Group")), 0, 0);
    inputs->addWidget(combo, 0, 1);
    inputs->addWidget(new QLabel(QStringLiteral("Font")), 1, 0);
    inputs->addWidget(editable, 1, 1);
    inputs->addWidget(new QLabel(QStringLiteral("Search")), 2, 0);
    inputs->addWidget(edit, 2, 1);
    controls->addWidget(section(QStringLiteral("Combo boxes, line edit, labels"), inputs));

    auto *sliders = new QHBoxLayout;
    auto *horizontal = new QSlider(Qt::Horizontal);
    // A slider's default range is 0 to 99, so the handles stand part of the way along and both
    // sides of the groove can be seen.
    horizontal->setValue(60);
    auto *vertical = new QSlider(Qt::Vertical);
    vertical->setValue(30);
    vertical->setMinimumHeight(80);
    sliders->addWidget(horizontal);
    sliders->addWidget(vertical);
    controls->addWidget(section(QStringLiteral("Sliders"), sliders));

    auto *lists = new QHBoxLayout;
    auto *list = new QListWidget;
    list->setStyleSheet(scrollbarsStyleSheet());
    // Thirty rows cannot fit in the minimum height of 120 pixels, so at about that height the list
    // needs its scroll bar.
    for (int i = 1; i <= 30; ++i)
        list->addItem(QStringLiteral("Lesson %1").arg(i));
    list->setMinimumHeight(120);
    lists->addWidget(list);
    controls->addWidget(section(QStringLiteral("List with the scroll bar sheet"), lists));

    // A white board with a message and an error notification over it.
    auto *board = new QWidget;
    // A plain child widget does not paint its own background. Without this the white palette would
    // have no effect and the dark panel would show through.
    board->setAutoFillBackground(true);
    QPalette boardPalette = board->palette();
    boardPalette.setColor(QPalette::Window, Qt::white);
    board->setPalette(boardPalette);
    board->setMinimumSize(640, 120);
    controls->addWidget(board);
    controls->addStretch();

    auto *icons = new QVBoxLayout;
    icons->addWidget(new IconSheet);
    columns->addWidget(section(QStringLiteral("Icon slots (dark and light tiles)"), icons));

    // Zero delay still means after the event loop has started. By then main has shown the window
    // and the layouts have given the board its size. With the board as context, the call is
    // dropped if the board is destroyed first.
    QTimer::singleShot(0, board, [board] {
        (new Notification(QStringLiteral("Undo: move picture"), board))->showFor(600000);
        auto *error = new Notification(QStringLiteral("The file could not be opened"), board, true);
        error->showFor(600000);
        // x is read after showFor, so the error keeps the horizontal place it has by then and only
        // its height changes.
        error->move(error->x(), 40);
    });
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(uiFontFamily, 11));
    app.setStyleSheet(applicationStyleSheet());
    // Must come before buildGallery: the IconSheet constructor already reads the renderer table
    // for its size, and painting dereferences the slots.
    initIcons();

    QWidget *window = buildGallery();
    window->show();

    const QStringList args = app.arguments();
    const int shot = args.indexOf(QStringLiteral("--shot"));
    // Without "--shot" the index is -1, and with "--shot" as the last argument there is no path;
    // in both cases the window simply stays open.
    if (shot >= 0 && shot + 1 < args.size()) {
        const QString path = args.at(shot + 1);
        // The delay lets the zero timer in buildGallery run first, so the notifications are in the
        // picture. The path is captured by value because the lambda outlives this block. The
        // file's suffix chooses the image format.
        QTimer::singleShot(300, window, [window, path] {
            window->grab().save(path);
            QApplication::quit();
        });
    }
    const int code = app.exec();
    // The window has no parent to delete it, and widgets have to go before the QApplication does
    // at the end of main.
    delete window;
    return code;
}
