/*
 * Builds a dialog with one check box per row of a static table, and on acceptance copies the boxes
 * back into the caller's SearchProviders record. The table ties each box to its flag through a
 * pointer to member, and the box's position in m_boxes is its row in the table. Cancelling leaves
 * the record as it was.
 */
#include "online/SearchOptions.h"

#include "app/SearchProviders.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QVBoxLayout>

namespace {

struct Switch {
    const char *objectName;
    const char *text;
    // Names a member of SearchProviders without an object; it is combined with m_providers by ->*
    // to read or write the flag.
    bool SearchProviders::*flag;
};

// The order here is the order on screen. The macro only marks the texts for translation; its
// context must equal the class name, because tr() looks them up under that.
const Switch switches[] = {
    {"cbBingDocuments", QT_TRANSLATE_NOOP("SearchOptions", "Bing Documents"), &SearchProviders::bingDocuments},
    {"cbBingImages", QT_TRANSLATE_NOOP("SearchOptions", "Bing Images"), &SearchProviders::bingImages},
    {"cbEOL", QT_TRANSLATE_NOOP("SearchOptions", "Encyclopedia of Life"), &SearchProviders::eol},
    {"cbNASA", QT_TRANSLATE_NOOP("SearchOptions", "NASA"), &SearchProviders::nasa},
    {"cbPodcasts", QT_TRANSLATE_NOOP("SearchOptions", "Podcasts"), &SearchProviders::podcasts},
    {"cbMuseum", QT_TRANSLATE_NOOP("SearchOptions", "Rijksmuseum"), &SearchProviders::museum},
    {"cbWikipedia", QT_TRANSLATE_NOOP("SearchOptions", "Wikipedia"), &SearchProviders::wikipedia},
    {"cbYouTube", QT_TRANSLATE_NOOP("SearchOptions", "YouTube"), &SearchProviders::youtube},
};

} // namespace

SearchOptions::SearchOptions(SearchProviders *providers, QWidget *parent)
    : Dialog(parent)
    , m_providers(providers)
{
    setObjectName(QStringLiteral("SearchOptions"));
    resize(292, 385);
    setWindowTitle(tr("Search Providers"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, layout->contentsMargins().bottom());
    // This stretch and the one after the frame share the spare height, which keeps the boxes
    // vertically centred.
    layout->addStretch();
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setStyleSheet(QStringLiteral("font-size: 14pt;"));
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    auto *boxLayout = new QVBoxLayout(frame);
    for (const Switch &entry : switches) {
        auto *box = new QCheckBox(tr(entry.text), frame);
        box->setObjectName(QString::fromLatin1(entry.objectName));
        box->setStyleSheet(QStringLiteral("QCheckBox { color: white }"));
        // Without a record all boxes start unchecked.
        box->setChecked(m_providers && m_providers->*entry.flag);
        boxLayout->addWidget(box);
        m_boxes.append(box);
    }
    layout->addWidget(frame);
    layout->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, [this] {
        if (!m_providers)
            return;
        // Pairs box and flag by index, so m_boxes must hold exactly one box per table row, in
        // table order.
        for (int i = 0; i < m_boxes.size(); ++i)
            m_providers->*switches[i].flag = m_boxes.at(i)->isChecked();
    });
    setupDialog();
    // Replaces the whole set of window flags, so it has to follow setupDialog() to have the last
    // word.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}
