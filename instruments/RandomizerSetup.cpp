/*
 * Builds the dialog that puts together the names for one draw. Groups come from the store by
 * index: fillGroups() lists them in the combo box, groupChanged() copies the chosen one into
 * m_membersModel, and clearing, typing and row removal change only that model. Focus on the name
 * box brings up a keyboard and creates m_typingContext, which owns the connections for typing
 * until the keyboard is rejected or replaced. buildForm() has to run before anything else touches
 * the widgets.
 */
#include "instruments/RandomizerSetup.h"

#include "instruments/GroupConfig.h"
#include "instruments/GroupListSetup.h"
#include "instruments/GroupMembersModel.h"
#include "instruments/GroupsReloadNotifier.h"
#include "instruments/RandomizerViewDelegate.h"
#include "ui/Animations.h"
#include "ui/RoundedScrollbar.h"
#include "ui/StyleSheets.h"
#include "ui/SystemKeyboard.h"
#include "ui/VirtualKeyboard.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char *const comboStyle = "background: #383838;\ncolor: white;";
// Starts with a line break because resizeEvent() appends it to the scroll bar style sheet.
const char *const randomizerListStyle = "\nQListView { background: #383838; color: white; }";

} // namespace

RandomizerSetup::RandomizerSetup(QWidget *parent)
    : RandomizerSetup(DialogServices::none(), parent)
{
}

RandomizerSetup::RandomizerSetup(DialogServices &services, QWidget *parent)
    : Dialog(parent)
    , m_services(services)
    , m_membersModel(new GroupMembersModel(this))
{
    buildForm();
    setupDialog();

    listView->setVerticalScrollBar(new RoundedScrollbar(Qt::Vertical, listView));
    setAttribute(Qt::WA_DeleteOnClose);

    // Removing a row drops the name from this draw only: itemRemoved is left
    // unconnected on purpose.
    listView->setItemDelegate(new RandomizerViewDelegate(this));
    listView->setModel(m_membersModel);

    // The order is fixed: gameMode() returns the bare index, which has to agree with the GameMode
    // values, and 2 to 4 are also the numbers of teams.
    methodSelectionCombo->addItems({tr("Last person Standing"), tr("List"), tr("Two Teams"),
                                    tr("Three Teams"), tr("Four Teams")});
    methodSelectionCombo->setCurrentIndex(0);

    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &RandomizerSetup::widgetFocused);
    connect(clearBtn, &QToolButton::clicked, this, &RandomizerSetup::clearAll);
    connect(classesBtn, &QPushButton::clicked, this, &RandomizerSetup::showClasses);
    connect(classListCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RandomizerSetup::groupChanged);
    // currentIndexChanged stays silent when the current group is picked again, so activated is
    // needed to restore its full list. Picking another group runs groupChanged() twice with the
    // same result.
    connect(classListCombo, QOverload<int>::of(&QComboBox::activated), this, &RandomizerSetup::groupActivated);
    // Indexes into the store are void after a reload: start again from it.
    connect(GroupsReloadNotifier::instance(), &GroupsReloadNotifier::reloaded, this, &RandomizerSetup::fillGroups);
    // Groups added, removed or renamed elsewhere: the combo's indexes would
    // pick other groups than the names it shows.
    connect(GroupsReloadNotifier::instance(), &GroupsReloadNotifier::changed, this, [this] {
        // Only the names are compared. A change that leaves them alone does not refill the box, so
        // the list trimmed for this draw survives it.
        QStringList shown;
        for (int i = 0; i < classListCombo->count(); ++i)
            shown << classListCombo->itemText(i);
        if (shown != groupList().groupNames())
            fillGroups();
    });

    fillGroups();
    keyboard = new VirtualKeyboard(this);

    classListCombo->setStyleSheet(scrollbarsStyleSheet());
    methodSelectionCombo->setStyleSheet(scrollbarsStyleSheet());
}

RandomizerSetup::~RandomizerSetup()
{
    // The automatic disconnect comes only in ~QObject. Until then, a focus change while the child
    // widgets are destroyed could still call widgetFocused() on a half-destroyed dialog.
    disconnect(m_focusConnection);
}

void RandomizerSetup::buildForm()
{
    setObjectName(QStringLiteral("RandomizerSetup"));
    resize(400, 542);
    setMinimumSize(400, 542);
    setStyleSheet(QStringLiteral("QListView::item {\n    color: white;\n}"));
    setWindowTitle(tr("Randomizer"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    clearBtn = new QToolButton(this);
    clearBtn->setObjectName(QStringLiteral("clearBtn"));
    clearBtn->setText(tr("Clear all"));
    clearBtn->setStyleSheet(QStringLiteral("border: none;"));
    clearBtn->setIcon(QIcon(QStringLiteral(":/icons/svg/randomize_clear.svg")));
    clearBtn->setIconSize(QSize(20, 20));
    horizontalLayout->addWidget(clearBtn);
    verticalLayout->addLayout(horizontalLayout);

    listView = new QListView(this);
    listView->setObjectName(QStringLiteral("listView"));
    listView->setFrameShape(QFrame::NoFrame);
    verticalLayout->addWidget(listView);

    nameBox = new QLineEdit(this);
    nameBox->setObjectName(QStringLiteral("nameBox"));
    nameBox->setInputMethodHints(Qt::ImhNoTextHandles);
    verticalLayout->addWidget(nameBox);

    auto *gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    auto *label_2 = new QLabel(tr("Group:"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setStyleSheet(QStringLiteral("color: white;"));
    auto *label_3 = new QLabel(tr("Game mode:"), this);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setStyleSheet(QStringLiteral("color: white;"));
    classListCombo = new QComboBox(this);
    classListCombo->setObjectName(QStringLiteral("classListCombo"));
    classListCombo->setStyleSheet(QLatin1String(comboStyle));
    methodSelectionCombo = new QComboBox(this);
    methodSelectionCombo->setObjectName(QStringLiteral("methodSelectionCombo"));
    methodSelectionCombo->setStyleSheet(QLatin1String(comboStyle));
    gridLayout->addWidget(label_2, 0, 0);
    gridLayout->addWidget(label_3, 0, 1);
    gridLayout->addWidget(classListCombo, 1, 0);
    gridLayout->addWidget(methodSelectionCombo, 1, 1);
    verticalLayout->addLayout(gridLayout);

    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    classesBtn = new QPushButton(tr("Groups"), this);
    classesBtn->setObjectName(QStringLiteral("classesBtn"));
    horizontalLayout_2->addWidget(classesBtn);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    horizontalLayout_2->addWidget(buttonBox);
    verticalLayout->addLayout(horizontalLayout_2);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QVector<GroupMember> RandomizerSetup::members() const
{
    return m_membersModel->members();
}

int RandomizerSetup::gameMode() const
{
    return methodSelectionCombo->currentIndex();
}

// Clearing and filling the box would emit index changes of their own, so signals are blocked and
// groupChanged() is called once by hand. With no groups the index is -1, which groupChanged()
// ignores; the model is then emptied here, or the old names would stay.
void RandomizerSetup::fillGroups()
{
    const QSignalBlocker blocker(classListCombo);
    classListCombo->clear();
    classListCombo->addItems(groupList().groupNames());
    if (classListCombo->count() > 0)
        classListCombo->setCurrentIndex(0);
    // The signals were held back so that the list is filled once, from a
    // store that is complete.
    groupChanged(classListCombo->currentIndex());
    if (classListCombo->count() == 0)
        m_membersModel->setMembers({});
}

void RandomizerSetup::groupChanged(int index)
{
    if (index < 0 || index >= groupList().groupCount())
        return;
    m_membersModel->setMembers(groupList().members(index));
}

void RandomizerSetup::groupActivated(int index)
{
    groupChanged(index);
}

// The combo box keeps its selection, so picking the same group again brings the names back through
// groupActivated().
void RandomizerSetup::clearAll()
{
    m_membersModel->setMembers({});
}

void RandomizerSetup::addTypedName()
{
    if (!nameBox->text().isEmpty())
        m_membersModel->addMember(GroupMember::fromName(nameBox->text()));
    nameBox->clear();
}

void RandomizerSetup::widgetFocused(QWidget *old, QWidget *now)
{
    if (isFocusFromSystemKeyboard(old))
        return;
    if (now != nameBox)
        return;
    const QPoint point = nameBox->mapToGlobal(nameBox->rect().bottomLeft());
    keyboardShown = true;
    if (useSystemKeyboard(this)) {
        showSystemKeyboard();
    } else if (keyboard && !keyboard->isVisible()) {
        keyboard->move(point);
        keyboard->show();
    }
    // One set of connections per focus: the context object ends them.
    delete m_typingContext;
    m_typingContext = new QObject(this);
    // The former context has to be gone by now. With two live sets, one rejection would run the
    // handler below twice, and the second run would find m_typingContext null.
    connect(nameBox, &QLineEdit::returnPressed, m_typingContext, [this] { addTypedName(); });
    if (keyboard) {
        connect(keyboard, &QDialog::rejected, m_typingContext, [this] {
            hideKeyboard();
            // Deletion is deferred because this handler runs on a connection of that very object.
            // The pointer is cleared at once so that the next focus does not delete it again.
            m_typingContext->deleteLater();
            m_typingContext = nullptr;
        });
    }
}

// Slides the dialog left by half the editor's width plus 10 and opens the editor 20 px to its
// right, so the pair is centred on the old place. With an editor 400 px wide, a dialog of 400 px
// at x = 500 goes to 290 and the editor's left edge to 709, before any mapping from the parent.
void RandomizerSetup::showClasses()
{
    auto *editor = new GroupListSetup(m_services);
    const QRect former = geometry();
    const QRect target = former.translated(-(editor->width() / 2 + 10), 0);
    const QPointer<QPropertyAnimation> slide =
        animateRect(this, "geometry", former, target, 500, QEasingCurve::OutCubic);

    QPoint corner = target.topRight() + QPoint(20, 0);
    if (parentWidget())
        corner = parentWidget()->mapToGlobal(corner);
    editor->move(corner);

    // Blocks until the editor is closed. Acceptance fills the box and the list afresh, so names
    // trimmed or typed before are dropped.
    const int result = m_services.runModal(editor);
    if (result == QDialog::Accepted)
        fillGroups();
    else
        loadGroups();
    delete editor;

    // A slide still running would overwrite the geometry restored next. The QPointer is null if
    // the animation is already gone.
    if (slide)
        slide->stop();
    setGeometry(former);
    delete keyboard;
    keyboard = new VirtualKeyboard(this);
    // The typing connections went with the old keyboard's rejection.
    delete m_typingContext;
    m_typingContext = nullptr;
}

// setStyleSheet() replaces the whole sheet, so both parts are set together. listView has to exist
// here: Qt holds back a hidden widget's resize event until it is shown, so the resize() at the
// start of buildForm() does not arrive too early.
void RandomizerSetup::resizeEvent(QResizeEvent *event)
{
    Dialog::resizeEvent(event);
    listView->setStyleSheet(scrollbarsStyleSheet() + QLatin1String(randomizerListStyle));
}
