#pragma once

#include <QObject>
#include <QString>

class Document;

/// Reads IWB and Notebook packages (zip archives of SVG pages) into a
/// document. Throws std::runtime_error on a package that is not a readable
/// archive; the page reading itself comes with the SVG import, until then a
/// readable package is refused with a reason. GUI thread only.
class SvgImporter : public QObject
{
    Q_OBJECT

public:
    explicit SvgImporter(Document *document);

    bool importIwb(const QString &path);
    bool importNotebook(const QString &path);
    QString errorString() const { return m_error; }

private:
    bool importPackage(const QString &path, const QString &kind);

    Document *m_document;
    QString m_error;
};
