/*
 * Feeds key presses to xkbcommon's compose state and sends the finished character to the focused
 * object as an input method commit. eventFilter() does the work: it screens out events that are
 * not for composing, has ensureCompose() load the table on demand, then acts on the state's status
 * after each key. The state lives across key presses, so it is reset whenever the focus moves or a
 * sequence ends.
 */
#include "app/XkbComposeFilter.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>

#include <clocale>

namespace {

struct ContextFree {
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};
struct TableFree {
    void operator()(xkb_compose_table *table) const { xkb_compose_table_unref(table); }
};
struct StateFree {
    void operator()(xkb_compose_state *state) const { xkb_compose_state_unref(state); }
};

// An object that does not answer the query leaves the value invalid, which toBool() turns into
// false.
bool takesTextInput(QObject *object)
{
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(object, &query);
    return query.value(Qt::ImEnabled).toBool();
}

} // namespace

// Members are destroyed in reverse order: the state, then its table, then the context.
struct XkbComposeFilter::Compose {
    std::unique_ptr<xkb_context, ContextFree> context;
    std::unique_ptr<xkb_compose_table, TableFree> table;
    std::unique_ptr<xkb_compose_state, StateFree> state;
};

XkbComposeFilter::XkbComposeFilter(QObject *parent)
    : QObject(parent)
{
}

// Defaulted here, where Compose is a complete type, because unique_ptr needs that to delete it.
XkbComposeFilter::~XkbComposeFilter() = default;

// A failure is remembered in m_unavailable, so the search and its warning happen once; later keys
// pass through uncomposed.
bool XkbComposeFilter::ensureCompose()
{
    if (m_compose)
        return true;
    if (m_unavailable)
        return false;
    auto compose = std::make_unique<Compose>();
    compose->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    // The application object has taken the locale from the environment.
    const char *locale = std::setlocale(LC_CTYPE, nullptr);
    if (compose->context) {
        compose->table.reset(xkb_compose_table_new_from_locale(compose->context.get(), locale ? locale : "C",
                                                               XKB_COMPOSE_COMPILE_NO_FLAGS));
    }
    if (compose->table)
        compose->state.reset(xkb_compose_state_new(compose->table.get(), XKB_COMPOSE_STATE_NO_FLAGS));
    if (!compose->state) {
        m_unavailable = true;
        qWarning("No compose table for the locale %s: dead keys type nothing", locale ? locale : "C");
        return false;
    }
    m_compose = std::move(compose);
    return true;
}

bool XkbComposeFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window's copy of a press counts. The same press travels on to the widget or item
    // inside, and feeding it twice would advance the sequence twice.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const xkb_keysym_t keysym = key->nativeVirtualKey();
    if (keysym == XKB_KEY_NoSymbol)
        return false;
    QObject *focus = QGuiApplication::focusObject();
    if (!focus || !takesTextInput(focus)) {
        if (m_compose)
            xkb_compose_state_reset(m_compose->state.get());
        return false;
    }
    if (!ensureCompose())
        return false;
    xkb_compose_state *state = m_compose->state.get();
    // m_target becomes null when its object is deleted, so a half-typed sequence cannot carry over
    // to a new object at the same address.
    if (focus != m_target) {
        xkb_compose_state_reset(state);
        m_target = focus;
    }
    // Shift pressed between a dead key and its letter lands here and leaves the sequence as it
    // was.
    if (xkb_compose_state_feed(state, keysym) == XKB_COMPOSE_FEED_IGNORED)
        return false; // modifier keys
    switch (xkb_compose_state_get_status(state)) {
    case XKB_COMPOSE_COMPOSING:
        return true;
    case XKB_COMPOSE_COMPOSED: {
        // The first call only measures, without the terminator: "é" gives 2, so the buffer gets 3
        // bytes.
        QByteArray utf8(xkb_compose_state_get_utf8(state, nullptr, 0) + 1, '\0');
        xkb_compose_state_get_utf8(state, utf8.data(), utf8.size());
        if (utf8.at(0) == '\0') {
            // A sequence that names only a keysym.
            utf8 = QByteArray(8, '\0');
            xkb_keysym_to_utf8(xkb_compose_state_get_one_sym(state), utf8.data(), utf8.size());
        }
        xkb_compose_state_reset(state);
        // The commit replaces the last key of the sequence; returning true keeps that key from
        // being typed as well.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(utf8.constData()));
        QCoreApplication::sendEvent(focus, &commit);
        return true;
    }
    case XKB_COMPOSE_CANCELLED:
        // A key that continues no sequence is typed as it is; the dead key
        // before it is dropped, as the desktop's compose input method does.
        xkb_compose_state_reset(state);
        return false;
    case XKB_COMPOSE_NOTHING:
        break;
    }
    return false;
}
